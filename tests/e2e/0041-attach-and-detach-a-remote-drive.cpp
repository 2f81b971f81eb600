// Story 0041: attach a folder of a server to a drive letter, work in it, detach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"
#include "os2/ssh_server.h"

namespace {

namespace fs = std::filesystem;

// A private SSH server, run by the fixture, serves a folder with one file, and the program mounts
// that folder as D: through sshfs. The test follows the drive from both sides: on the screen, and
// in the kernel's mount table, where mounts below the session's own runtime folder are counted.
// SetUp must have the server running and the folders in place before the test starts the program,
// since the program gets the client configuration and the runtime folder through its environment.
class RemoteDriveStory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!e2e::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed (make deps installs it)";
        if (e2e::RunCommand("command -v sshfs").exitCode != 0 || !fs::exists("/dev/fuse"))
            GTEST_SKIP() << "sshfs or /dev/fuse is missing";
        std::string why;
        // Start fills in the reason when it fails, and the story is then skipped with that text
        // instead of failing.
        if (!server_.Start(session_.Home() / "ssh", why)) GTEST_SKIP() << why;
        runtime_ = session_.Home() / "run";
        fs::create_directories(runtime_);
        // The mode becomes 0700, which is what the XDG rules demand of a runtime directory.
        fs::permissions(runtime_, fs::perms::owner_all);
        served_ = session_.Home() / "served";
        fs::create_directories(served_);
        std::ofstream(served_ / "Report.txt") << "remote text\n";
        std::ofstream(session_.Fixture() / "local.txt") << "local\n";
    }
    // GoogleTest calls this after a failed assertion or a skip in SetUp too, so Stop can run when
    // the server was never started.
    void TearDown() override { server_.Stop(); }

    std::string Row(int row) { return session_.Row(row); }
    bool RowStartsWith(int row, const std::string& text) { return session_.WaitRowStartsWith(row, text, 20000); }
    bool Gone(const std::string& text) { return session_.WaitGone(text); }
    int MountsBelowHome()
    {
        const std::string mounts = e2e::ReadFile("/proc/self/mountinfo");
        int n = 0;
        // Fields in mountinfo are separated by blanks, so the leading blank and the closing slash
        // match only paths that begin below the runtime folder: a neighbour such as "run2" is not
        // counted. Each search starts one character after the last match.
        for (std::size_t at = mounts.find(" " + runtime_.string() + "/"); at != std::string::npos;
             at = mounts.find(" " + runtime_.string() + "/", at + 1))
            ++n;
        return n;
    }

    e2e::TmuxSession session_;
    TestSshServer server_;
    fs::path runtime_, served_;
};

TEST_F(RemoteDriveStory, Story0041_JAttachesAServerFolderAsDAndKDetachesIt)
{
    e2e::TmuxOptions options;
    options.env.push_back({"KYP_SSH_CONFIG", server_.clientConfig});
    options.env.push_back({"XDG_RUNTIME_DIR", runtime_.string()});
    ASSERT_TRUE(session_.Start(e2e::Quote(KYP_BINARY) + "; echo exit=$?; sleep 60", options));
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();

    session_.SendKeys("j");
    ASSERT_TRUE(session_.WaitForText("Assign Drive To Remote File System")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Unassigned:  D E F")) << session_.CaptureText();
    // The shared name first, then up to the drive (D:, the first free one) and the driver.
    session_.SendLiteral("kyptest:" + served_.string());
    // The keys go upwards because the shared name field has the cursor first; the driver field
    // lies two above it, with the drive between them left at its default.
    session_.SendKeys("Up Up");
    session_.SendLiteral("SSHFS");
    session_.SendKeys("Enter");
    ASSERT_TRUE(RowStartsWith(22, "D:\\*")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("Report.txt")) << session_.CaptureText();
    EXPECT_EQ(MountsBelowHome(), 1);

    // The drive box lists it with its driver and remote name.
    session_.SendKeys("l");
    // The box shows four letters of the driver, so the SSHFS typed above appears as SSHF.
    ASSERT_TRUE(session_.WaitForText("D: (SSHF) kyptest:")) << session_.CaptureText();
    session_.SendKeys("Escape");
    ASSERT_TRUE(Gone("Set Current Drive")) << session_.CaptureText();

    // K on the current drive: the panel goes back to C: and D: is gone.
    session_.SendKeys("k");
    ASSERT_TRUE(session_.WaitForText("Detach Drive")) << session_.CaptureText();
    session_.SendKeys("d");
    ASSERT_TRUE(RowStartsWith(22, "C:\\*")) << session_.CaptureText();
    ASSERT_TRUE(session_.WaitForText("local.txt")) << session_.CaptureText();
    // The panel can show C: before the mount has left the kernel's table, so the count is polled;
    // on failure the table itself is printed.
    EXPECT_TRUE(e2e::WaitUntil([&] { return MountsBelowHome() == 0; })) << e2e::ReadFile("/proc/self/mountinfo");
    session_.SendKeys("l");
    ASSERT_TRUE(session_.WaitForText("Set Current Drive")) << session_.CaptureText();
    // The bracket belongs to the search: it matches the form an attached drive has in this box, as
    // seen above. The box must be on the screen first, or the missing text would prove nothing.
    EXPECT_EQ(session_.CaptureText().find("D: ("), std::string::npos) << session_.CaptureText();
    session_.SendKeys("Escape");

    session_.SendKeys("M-x");
    ASSERT_TRUE(session_.WaitForText("exit=0")) << session_.CaptureText();
}

}  // namespace
