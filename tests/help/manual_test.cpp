// The manual page renders without a warning and names what a user sets: every
// environment variable the program reads, the files, the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/tmux_harness.h"

namespace {

const std::string Page = std::string(KYP_SOURCE_DIR) + "/doc/kyp2.1";

bool Have(const char* tool)
{
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ManualPage, RendersWithoutWarnings)
{
    if (!Have("groff")) GTEST_SKIP() << "groff is not installed (make deps installs it)";
    // -P-cbou: plain text, no overstriking, so that the words can be looked for.
    const e2e::RunResult r = e2e::RunCommand("cd / && groff -ww -man -Tutf8 -P-cbou " + e2e::Quote(Page));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* text : {"SYNOPSIS", "ARGUMENTS", "KEYS", "ENVIRONMENT", "FILES", "EXIT STATUS", "KYP_DRIVES",
                             "KYP_CODEPAGE", "KYP_NOMOUSE", "NO_COLOR", "COLORTERM", "COMSPEC", "DPATH", "PATH",
                             "KYPEDIT", "SHELL", "VISUAL", "EDITOR", "PAGER", "KYP_SSH_CONFIG", "KYP.INI", "KYP.HLP",
                             "share/kyp2"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    if (Have("man")) {
        const e2e::RunResult m = e2e::RunCommand("cd / && MANWIDTH=80 man -l " + e2e::Quote(Page));
        EXPECT_EQ(m.exitCode, 0);
        EXPECT_EQ(m.err, "");
        EXPECT_NE(m.out.find("kyp2 [directory | filemask]"), std::string::npos) << m.out;
    }
}

}  // namespace
