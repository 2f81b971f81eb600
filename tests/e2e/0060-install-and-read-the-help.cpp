// Story 0060: install the program into a staging folder (DESTDIR), start the installed
// program from / and read its help; its messages come up too; uninstall takes it all
// away again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/tmux_harness.h"

namespace {

namespace fs = std::filesystem;

// The install prefix the build tree was configured with.
std::string InstallPrefix(const fs::path& tree)
{
    std::ifstream cache(tree / "CMakeCache.txt");
    std::string line;
    const std::string key = "CMAKE_INSTALL_PREFIX:PATH=";
    while (std::getline(cache, line))
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

TEST(Story0060, InstallAndReadTheHelp)
{
    if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
    const fs::path tree = fs::path(KYP_BINARY).parent_path();
    const std::string prefix = InstallPrefix(tree);
    ASSERT_FALSE(prefix.empty());
    e2e::TempDir stage;
    const std::string destdir = "DESTDIR=" + e2e::Quote(stage.Path().string()) + " ";
    const e2e::RunResult installed = e2e::RunCommand(destdir + "cmake --install " + e2e::Quote(tree.string()));
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;

    const fs::path root = stage.Path() / fs::path(prefix).relative_path();
    const fs::path files[] = {root / "bin/kyp2", root / "share/kyp2/KYP.HLP", root / "share/kyp2/KYP.INI",
                              root / "share/doc/kyp2/KYP.INI", root / "share/man/man1/kyp2.1"};
    for (const fs::path& file : files) ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(e2e::ReadFile(root / "share/kyp2/KYP.HLP"), e2e::ReadFile(fs::path(KYP_SOURCE_DIR) / "doc/KYP.HLP"));

    {
        // Started from /, with no DPATH: the help comes from the installed data folder.
        e2e::TmuxSession s;
        ASSERT_TRUE(s.Start("cd / && " + e2e::Quote((root / "bin/kyp2").string()) + "; echo exit=$?; sleep 60"));
        ASSERT_TRUE(s.WaitForText("F10Menu")) << s.CaptureText();
        s.SendKeys("F1");
        ASSERT_TRUE(s.WaitForText("KYP/2 4.0 - Help")) << s.CaptureText();
        EXPECT_TRUE(s.WaitForText("Line:   1/")) << s.CaptureText();
        // The contents lead to their topics.
        for (int i = 0; i < 20; ++i) s.SendKeys("Down");
        ASSERT_TRUE(s.WaitForText("Line:  21/")) << s.CaptureText();
        s.SendKeys("Enter");
        ASSERT_TRUE(e2e::WaitUntil([&] {
            const auto rows = s.Capture();
            return rows.size() > 2 && rows[2].find("4  The file panel") != std::string::npos;
        })) << s.CaptureText();
        s.SendKeys("Escape");
        ASSERT_TRUE(s.WaitForText("F10Menu")) << s.CaptureText();
        // The Help menu's first entry shows it too.
        s.SendKeys("M-h");
        ASSERT_TRUE(s.WaitForText("Help Screen")) << s.CaptureText();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("KYP/2 4.0 - Help")) << s.CaptureText();
        s.SendKeys("Escape");
        ASSERT_TRUE(s.WaitForText("F10Menu")) << s.CaptureText();
        // A message of the program's own.
        s.SendKeys("C-p");
        ASSERT_TRUE(s.WaitForText("No entries selected")) << s.CaptureText();
        s.SendKeys("Enter");
        s.SendKeys("M-x");
        ASSERT_TRUE(s.WaitForText("exit=0")) << s.CaptureText();
    }

    if (std::system("command -v groff >/dev/null 2>&1") == 0) {
        const e2e::RunResult page =
            e2e::RunCommand("groff -ww -man -Tutf8 " + e2e::Quote((root / "share/man/man1/kyp2.1").string()));
        EXPECT_EQ(page.exitCode, 0);
        EXPECT_EQ(page.err, "");
    }

    const e2e::RunResult removed =
        e2e::RunCommand(destdir + "cmake --build " + e2e::Quote(tree.string()) + " --target uninstall");
    ASSERT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists(root / "share/kyp2"));
    EXPECT_FALSE(fs::exists(root / "share/doc/kyp2"));
}

}  // namespace
