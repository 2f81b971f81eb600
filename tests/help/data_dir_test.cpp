// Where the program looks for its help when DPATH is not set: the data folder of the
// install prefix it was built for, never a staging folder, then the one beside its own
// bin/ folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "os2/dosfile.h"
#include "support/env_guard.h"

namespace {

namespace fs = std::filesystem;

std::string InstallPrefix()
{
    std::ifstream cache(fs::path(KYP_BINARY).parent_path() / "CMakeCache.txt");
    std::string line;
    const std::string key = "CMAKE_INSTALL_PREFIX:PATH=";
    while (std::getline(cache, line))
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

TEST(HelpDataFolder, InstallPrefixFirstThenBesideTheProgram)
{
    const std::string prefix = InstallPrefix();
    ASSERT_FALSE(prefix.empty());
    const testsupport::SavedEnvironment environment{"DPATH"};
    ::unsetenv("DPATH");
    DosSetDefaultDPath();
    const std::string dpath = std::getenv("DPATH") ? std::getenv("DPATH") : "";

    const std::string installed = ":" + prefix + "/share/kyp2";
    // This test program lives in the build folder: its parent's share/kyp2 comes after.
    const std::string beside = ":" + fs::canonical("/proc/self/exe").parent_path().parent_path().string() + "/share/kyp2";
    const std::size_t at = dpath.find(installed);
    ASSERT_NE(at, std::string::npos) << dpath;
    ASSERT_NE(dpath.find(beside), std::string::npos) << dpath;
    EXPECT_LT(at, dpath.find(beside)) << dpath;
}

}  // namespace
