// The set-up commands: `make run` installs only what building and running need.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(SetUp, TheRunTargetInstallsNoTestTool)
{
    std::ifstream in(std::string(KYP_SOURCE_DIR) + "/Makefile");
    std::string line, runTools;
    while (std::getline(in, line))
        if (line.rfind("RUN_TOOLS :=", 0) == 0) runTools = line.substr(12);
    std::stringstream words(runTools);
    std::set<std::string> packages;
    for (std::string word; words >> word;) packages.insert(word.substr(word.find(':') + 1));
    EXPECT_EQ(packages, (std::set<std::string>{"cmake", "g++", "make"})) << runTools;
}

}  // namespace
