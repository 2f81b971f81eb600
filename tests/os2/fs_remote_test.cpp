// Remote drives against a real server on this machine: a private sshd on 127.0.0.1,
// drives attached over SSHFS, listed, queried and detached; the refusals that leave
// nothing behind; a server that stops answering; and the release of the mounts when
// the program ends, is ended, or is killed and started again.
#include <chrono>
#include <thread>

#include "fs_fixture.h"
#include "os2/os2host.h"
#include "ssh_server.h"

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Mount lines of this machine whose mount point lies below folder.
std::vector<std::string> MountsBelow(const fs::path& folder)
{
    std::vector<std::string> out;
    std::istringstream in(ReadFile("/proc/self/mountinfo"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(" " + folder.string() + "/") != std::string::npos) out.push_back(line);
    }
    return out;
}

bool KernelHas(const std::string& fsType)
{
    std::istringstream in(ReadFile("/proc/filesystems"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= fsType.size() && line.compare(line.size() - fsType.size(), fsType.size(), fsType) == 0 &&
            (line.size() == fsType.size() || line[line.size() - fsType.size() - 1] == '\t'))
            return true;
    }
    return false;
}

std::uint32_t DriveMap()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    DosQCurDisk(drive, map);
    return map;
}

constexpr std::uint32_t kR = 1u << 17;

class RemoteDriveTest : public FsTest {
protected:
    TestSshServer server;
    fs::path runtime, remote;
    std::string share;  // the remote name of the served folder

    void SetUp() override
    {
        FsTest::SetUp();
        if (!HaveTool("sshfs")) GTEST_SKIP() << "sshfs is not installed (package sshfs)";
        if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "this machine has no /dev/fuse";
        std::string why;
        if (!server.Start(base / "ssh", why)) GTEST_SKIP() << why;
        runtime = base / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("KYP_SSH_CONFIG", server.clientConfig.c_str(), 1);
        remote = base / "served";
        Write(remote / "Report.txt", "remote text");
        Write(remote / "sub" / "deep.dat", "deep");
        share = "kyptest:" + remote.string();
    }

    void TearDown() override
    {
        Os2ReloadDriveTable();  // releases what a failed test left attached
        server.Stop();
        unsetenv("KYP_SSH_CONFIG");
        unsetenv("XDG_RUNTIME_DIR");
        FsTest::TearDown();
    }

    fs::path Base() const { return runtime / "kyp2"; }

    // The layer run in a child process of this test program (RemoteChild below).
    std::string Child(const std::string& mode, bool background)
    {
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        const std::string cmd = "KYP_REMOTE_CHILD=" + mode + " KYP_REMOTE_NAME=" + Quote(share) + " KYP_READY=" +
                                Quote((base / "ready").string()) + " " + Quote(exe) +
                                " --gtest_also_run_disabled_tests --gtest_filter=RemoteChild.DISABLED_Run >" +
                                Quote((base / (mode + ".log")).string()) + " 2>&1";
        return Run(background ? cmd + " & echo $!" : cmd + "; echo $?");
    }

    bool WaitFor(const fs::path& p, int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (fs::exists(p)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Running, and not merely a zombie nobody has reaped yet.
    static bool Alive(const std::string& pid)
    {
        const std::string state = Run("ps -o stat= -p " + pid);
        return !state.empty() && state[0] != 'Z';
    }
    static void WaitGone(const std::string& pid)
    {
        for (int i = 0; i < 200 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

TEST_F(RemoteDriveTest, AttachListQueryAndDetach)
{
    ASSERT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), 0);
    EXPECT_TRUE(DriveMap() & kR);
    const std::vector<std::string> mounts = MountsBelow(Base());
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_NE(mounts[0].find(" fuse.sshfs "), std::string::npos) << mounts[0];
    EXPECT_NE(mounts[0].find("/R "), std::string::npos) << mounts[0];

    FsAttachInfo info;
    ASSERT_EQ(DosQFSAttach("R:", 0, 1, info), 0);
    EXPECT_EQ(info.iType, 4);
    EXPECT_EQ(info.fsdName, "SSHFS");
    EXPECT_EQ(info.fsaData, share);
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(18, 1, alloc), 0);
    EXPECT_GT(alloc.cUnit, 0u);
    FsInfo label;
    EXPECT_EQ(DosQFSInfo(18, 2, label), 0);

    const std::vector<std::string> names = List("R:\\*");
    EXPECT_NE(std::find(names.begin(), names.end(), "Report.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "sub"), names.end());
    std::string text;
    ASSERT_EQ(ReadAll("R:\\REPORT.TXT", text), 0);
    EXPECT_EQ(text, "remote text");
    ASSERT_EQ(WriteNew("R:\\SUB\\NEW.TXT", "written remotely"), 0);
    EXPECT_EQ(Slurp(remote / "sub" / "NEW.TXT"), "written remotely");
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), ERROR_ALREADY_ASSIGNED);

    // A file open on the drive keeps it: a plain unmount, refused while busy.
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("R:\\REPORT.TXT", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY), 0);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(MountsBelow(Base()).size(), 1u);
    EXPECT_TRUE(DriveMap() & kR);
    ASSERT_EQ(DosClose(hf), 0);
    // The drive must be named with its own driver; the current drive is not detached.
    EXPECT_EQ(DosFSAttach("R:", "NFS", "", FS_DETACH), ERROR_INVALID_FSD_NAME);
    ASSERT_EQ(DosSelectDisk(18), 0);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), ERROR_CURRENT_DIRECTORY);
    ASSERT_EQ(DosSelectDisk(3), 0);
    ASSERT_EQ(DosFSAttach("R:", "sshfs", "", FS_DETACH), 0);
    EXPECT_FALSE(DriveMap() & kR);
    EXPECT_TRUE(MountsBelow(Base()).empty());
    EXPECT_EQ(ReadAll("R:\\REPORT.TXT", text), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), ERROR_INVALID_DRIVE);

    // Drives of KYP_DRIVES may be detached (their folder is left alone), the boot drive not.
    EXPECT_EQ(DosFSAttach("C:", "LOCAL", "", FS_DETACH), ERROR_ACCESS_DENIED);
    FsAttachInfo dInfo;
    ASSERT_EQ(DosQFSAttach("D:", 0, 1, dInfo), 0);
    ASSERT_EQ(DosFSAttach("D:", dInfo.fsdName, "", FS_DETACH), 0);
    EXPECT_FALSE(DriveMap() & (1u << 3));
    EXPECT_TRUE(fs::exists(d));
}

TEST_F(RemoteDriveTest, RefusedAttachesLeaveNothingBehindAndNeverPrompt)
{
    // The table runs again in a child whose controlling terminal is a pseudo-terminal:
    // a helper that prompted would write there.
    if (!std::getenv("KYP_IN_PTY") && HaveTool("script")) {
        const std::string exe = fs::read_symlink("/proc/self/exe").string();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
        const fs::path log = base / "pty-child.log";
        const std::string screen =
            Run("KYP_IN_PTY=1 script -qec " + Quote(Quote(exe) + " --gtest_filter=" + Quote(filter) + " >" +
                                                    Quote(log.string()) + " 2>&1") +
                " /dev/null </dev/null");
        EXPECT_EQ(screen, "") << "the terminal showed this";
        const std::string out = Slurp(log);
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    }

    const fs::path marker = base / "proxy-ran";
    struct Case {
        const char* why;
        std::string driver, name;
        APIRET rc;  // 0: any error (the result depends on the host)
    };
    const std::string closedPort = "kypclosed:" + remote.string();
    // Where the kernel lacks the file system, the helper says so (root may mount at all).
    const bool root = IsRoot();
    const APIRET noCifs = root && !KernelHas("cifs") ? ERROR_NOT_SUPPORTED : 0;
    const APIRET noNfs = root && !KernelHas("nfs") && !KernelHas("nfs4") ? ERROR_NOT_SUPPORTED : 0;
    const std::vector<Case> cases = {
        {"unknown driver", "NETWARE", share, ERROR_INVALID_FSD_NAME},
        {"closed port", "SSHFS", closedPort, ERROR_BAD_NETPATH},
        {"refused key", "SSHFS", "kypbadkey:" + remote.string(), ERROR_NETWORK_ACCESS_DENIED},
        {"a key that needs a passphrase", "SSHFS", "kyppassphrase:" + remote.string(), ERROR_NETWORK_ACCESS_DENIED},
        {"missing remote path", "SSHFS", "kyptest:" + (remote / "none").string(), ERROR_BAD_NET_NAME},
        {"an option as the name", "SSHFS", "-oProxyCommand=touch " + marker.string(), ERROR_INVALID_PARAMETER},
        {"an option as the host", "SSHFS", "me@-oProxyCommand=touch " + marker.string() + ":/", ERROR_INVALID_PARAMETER},
        {"a password in the name", "SSHFS", "root:secret@kyptest:/", ERROR_INVALID_PARAMETER},
        {"no path separator", "SSHFS", "kyptest", ERROR_BAD_NETPATH},
        {"a control character", "SSHFS", "kyptest:/a\nb", ERROR_INVALID_PARAMETER},
        {"CIFS option in the share", "CIFS", "\\\\127.0.0.1\\share,uid=0", ERROR_INVALID_PARAMETER},
        {"CIFS password", "CIFS", "\\\\user%secret@127.0.0.1\\share", ERROR_INVALID_PARAMETER},
        {"CIFS without kernel support", "CIFS", "\\\\127.0.0.1\\share", noCifs},
        {"LAN is CIFS", "LAN", "\\\\127.0.0.1\\share", noCifs},
        {"NFS option as the name", "NFS", "-ofoo:/x", ERROR_INVALID_PARAMETER},
        {"NFS without kernel support", "NFS", "127.0.0.1:/export", noNfs},
    };
    const std::uint32_t before = DriveMap();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const APIRET rc = DosFSAttach("R:", k.driver, k.name, FS_ATTACH);
        if (k.rc) {
            EXPECT_EQ(rc, k.rc);
        } else {
            EXPECT_NE(rc, 0);
        }
        EXPECT_EQ(DriveMap(), before);
        EXPECT_TRUE(MountsBelow(Base()).empty());
        // No mount point is left: the run's folder holds nothing.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Base(), ec)) {
            if (e.is_directory()) {
                EXPECT_TRUE(fs::is_empty(e.path())) << e.path();
            }
        }
        FsAttachInfo info;
        EXPECT_EQ(DosQFSAttach("R:", 0, 1, info), ERROR_INVALID_DRIVE);
    }
    EXPECT_FALSE(fs::exists(marker));

    // A CIFS credentials file must be the user's alone.
    setenv("XDG_CONFIG_HOME", (base / "cfg").c_str(), 1);
    const fs::path credentials = base / "cfg" / "kyp2" / "cifs" / "127.0.0.1";
    Write(credentials, "username=someone\npassword=secret\n");
    fs::permissions(credentials, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    EXPECT_EQ(DosFSAttach("R:", "CIFS", "\\\\127.0.0.1\\share", FS_ATTACH), ERROR_ACCESS_DENIED);
    fs::permissions(credentials, fs::perms::owner_read | fs::perms::owner_write);
    const APIRET withFile = DosFSAttach("R:", "CIFS", "\\\\127.0.0.1\\share", FS_ATTACH);
    if (noCifs) {
        EXPECT_EQ(withFile, noCifs);
    } else {
        EXPECT_NE(withFile, 0);
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DriveMap(), before);
    // A password is kept nowhere.
    EXPECT_EQ(Run("grep -rl secret " + Quote(Base().string())), "");
}

TEST_F(RemoteDriveTest, AServerThatStopsAnsweringMakesTheDriveNotReadyInTime)
{
    ASSERT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), 0);
    FsAllocate alloc;
    ASSERT_EQ(DosQFSInfo(18, 1, alloc), 0);
    server.Signal("STOP");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    EXPECT_EQ(DosQFSInfo(18, 1, alloc), ERROR_NOT_READY);
    FsInfo label;
    EXPECT_EQ(DosQFSInfo(18, 2, label), ERROR_NOT_READY);
    FsAttachInfo info;
    EXPECT_EQ(DosQFSAttach("R:", 0, 1, info), ERROR_NOT_READY);
    const double waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(waited, 12.0);  // a bound, not a speed: without one this never returns
    // Local drives answer meanwhile, and nothing waits on the layer's lock.
    ASSERT_EQ(DosQFSInfo(3, 1, alloc), 0);
    EXPECT_EQ(List("C:\\*").size(), 0u);
    server.Signal("CONT");
    bool back = false;
    for (int i = 0; i < 40 && !back; ++i) {
        back = DosQFSInfo(18, 1, alloc) == 0;
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(back) << "the drive answers again once the server does";

    // A server that is gone for good: still an answer, and the drive can be detached.
    server.Stop();
    EXPECT_NE(DosQFSInfo(18, 1, alloc), 0);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), 0);
    EXPECT_TRUE(MountsBelow(Base()).empty());
}

TEST_F(RemoteDriveTest, AnAttachToAServerThatDoesNotAnswerGivesUp)
{
    // The port accepts connections, but nothing answers on them.
    server.Signal("STOP");
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), ERROR_NETWORK_BUSY);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 20.0);
    server.Signal("CONT");
    EXPECT_FALSE(DriveMap() & kR);
    EXPECT_TRUE(MountsBelow(Base()).empty());
    ASSERT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), 0);  // the letter is free again
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), 0);
}

TEST_F(RemoteDriveTest, MountsGoWhenTheProgramEndsIsEndedOrIsKilledAndStartedAgain)
{
    // A normal end.
    EXPECT_EQ(Child("end", false), "0\n") << Slurp(base / "end.log");
    EXPECT_TRUE(MountsBelow(Base()).empty());

    // SIGTERM.
    fs::remove(base / "ready");
    std::string pid = Child("wait", true);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_TRUE(WaitFor(base / "ready", 30)) << Slurp(base / "wait.log");
    EXPECT_EQ(MountsBelow(Base()).size(), 1u);
    Run("kill -TERM " + pid);
    WaitGone(pid);
    EXPECT_TRUE(MountsBelow(Base()).empty()) << Slurp(base / "wait.log");

    // SIGKILL leaves the mount; the next start releases it.
    fs::remove(base / "ready");
    pid = Child("wait", true);
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_TRUE(WaitFor(base / "ready", 30)) << Slurp(base / "wait.log");
    Run("kill -KILL " + pid);
    WaitGone(pid);
    EXPECT_EQ(MountsBelow(Base()).size(), 1u);
    EXPECT_EQ(Child("start", false), "0\n") << Slurp(base / "start.log");
    EXPECT_TRUE(MountsBelow(Base()).empty());
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(Base())) left += e.path().filename().string().rfind("tmp-", 0) ? 1 : 0;
    EXPECT_EQ(left, 0u) << "the dead run's folder and lock are gone";
}

// The child of the test above: attaches and ends ("end"), attaches and waits to be
// ended ("wait"), or only starts ("start").
TEST(RemoteChild, DISABLED_Run)
{
    const char* mode = std::getenv("KYP_REMOTE_CHILD");
    ASSERT_NE(mode, nullptr);
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    ASSERT_EQ(DosQCurDisk(drive, map), 0);  // the layer's start
    if (std::string(mode) == "start") return;
    ASSERT_EQ(DosFSAttach("R:", "SSHFS", std::getenv("KYP_REMOTE_NAME"), FS_ATTACH), 0);
    if (std::string(mode) == "wait") {
        std::ofstream(std::getenv("KYP_READY")) << "ready";
        std::this_thread::sleep_for(std::chrono::seconds(60));
    }
}

}  // namespace
