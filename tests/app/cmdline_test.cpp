#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "os2/dosfile.h"
#include "support/screen_test_support.h"

namespace {

bool FixtureDirectories(const std::string& path)
{
    return path == "C:\\OS2" || path == "C:\\" || path == "D:\\DATA";
}

struct CmdCase {
    std::vector<std::string> args;
    std::string drive, directory, mask;
};

TEST(CommandLine, ArgumentRules)
{
    const CmdCase cases[] = {
        {{}, "", "", "*"},
        {{"c:\\os2\\"}, "C", "C:\\OS2", "*"},
        {{"*.cmd"}, "", "", "*.CMD"},
        {{"c:\\temp\\*.txt"}, "C", "", "*.TXT"},
        {{"c:\\"}, "C", "C:\\", "*"},          // a root keeps its backslash
        {{"d:data"}, "D", "", "DATA"},          // not a directory: the last component is the mask
        {{"c:\\temp\\"}, "C", "", "TEMP"},      // missing directory: its name becomes the mask
        {{"d:"}, "D", "", "*"},
        {{"*.txt", "ignored"}, "", "", "*.TXT"},  // only the first argument counts
        {{"\xe4*.c"}, "", "", "\xe4*.C"},       // only a to z are upper-cased
    };
    for (const CmdCase& c : cases) {
        CommandLine r = ParseCommandLine(c.args, FixtureDirectories);
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.driveLetter, c.drive) << what;
        EXPECT_EQ(r.directory, c.directory) << what;
        EXPECT_EQ(r.fileMask, c.mask) << what;
    }
}

TEST(KeyRemap, PanelSwitchAndCursorKeys)
{
    const std::pair<int, int> cases[] = {
        {401, 397}, {9, 397}, {271, 397}, {388, 375}, {374, 373}, {371, 331}, {372, 333},
        {317, 27}, {13, 13}, {397, 397}, {65, 65},
    };
    for (auto [from, to] : cases)
        EXPECT_EQ(RemapKey(static_cast<std::int16_t>(from)), to) << from;
}

// A host path outside every drive is refused before the terminal is taken.
TEST(CommandLine, AHostPathOnNoDriveEndsTheProgramWithAMessage)
{
    const std::filesystem::path root = testsupport::UniqueTempPath("kyp_cmdline_");
    std::filesystem::create_directories(root / "c");
    testsupport::MapDrives("C=" + (root / "c").string());
    const std::string outside = (root / "elsewhere" / "sub").string();
    char program[] = "kyp2";
    std::string arg = outside;
    char* argv[] = {program, arg.data(), nullptr};
    testing::internal::CaptureStderr();
    const int rc = Main(2, argv);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kyp2: " + outside + " is on no drive\n");
    EXPECT_EQ(rc, 2);
    ::unsetenv("KYP_DRIVES");
    std::filesystem::remove_all(root);
}

}  // namespace
