// Remote drives through the attach dialog and the detach box, against a private sshd
// on 127.0.0.1: attach, list, a remote file, detach; the attaches refused, each leaving
// no letter and showing the error box; the detaches refused.
#include "disk/remote.h"

#include "disk_fixture.h"

#include <algorithm>

#include "base/config.h"
#include "disk/diskspace.h"
#include "disk/drives.h"
#include "os2/ssh_server.h"
#include "ui/field.h"

namespace {

using namespace disktest;

constexpr std::uint8_t ScanUp = 0x48, ScanEsc = 0x01, ScanEnter = 0x1C;

std::uint32_t DriveMapNow()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    DosQCurDisk(drive, map);
    return map;
}

std::vector<std::uint16_t> Forgotten;
void RecordForgotten(std::uint16_t drive) { Forgotten.push_back(drive); }

TEST(RemoteNames, AttachDataPasswordsAndFreeLetters)
{
    const std::string data = AttachData("\\\\srv\\share");
    EXPECT_EQ(data, std::string("\x01\x00\\\\srv\\share\x00", 14));
    EXPECT_EQ(AttachData(std::string(60, 'n')).size(), 63u);

    struct Case {
        const char* name;
        bool password;
    };
    const Case cases[] = {
        {"root:secret@kyptest:/", true},
        {"me:pw@host:/dir", true},
        {"\\\\user%secret@server\\share", true},
        {"\\\\user:secret@server\\share", true},
        {"sftp://user:secret@host/path", true},
        {"me@host:/dir", false},
        {"host:/dir/with@sign", false},
        {"host:/a:b@c", false},
        {"\\\\server\\share\\a%b@c", false},
        {"kyptest:/tmp/served", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(NameCarriesPassword(c.name), c.password) << c.name;

    EXPECT_EQ(UnassignedLetters(0), "CDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(UnassignedLetters(0b1111), "EFGHIJKLMNOPQRSTUVWXYZ");  // A: to D:
    EXPECT_EQ(UnassignedLetters(0x3FFFFFC), "");                    // C: to Z:
    EXPECT_EQ(UnassignedLetters(0x3FFFFFC & ~(1u << 17)), "R");
}

class RemoteTest : public DiskTest {
protected:
    void SetUp() override
    {
        DiskTest::SetUp();
        AttachFsdName.clear();
        AttachSharedName.clear();
        InsertMode = 0;
        fs::create_directories(root_ / "d");
        Map("C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string());
        Forgotten.clear();
        SetDriveTreeForgetter(RecordForgotten);
    }
    void TearDown() override
    {
        SetDriveTreeForgetter(nullptr);
        DiskTest::TearDown();
    }

    // Types text into the field being edited, then moves up by ups fields.
    static void Fill(const std::string& text, int ups = 0)
    {
        if (!text.empty()) vterm::TypeBytes(text);
        ASSERT_TRUE(vterm::WaitForInput());
        for (int i = 0; i < ups; ++i) {
            vterm::TypeKey(0, ScanUp);
            ASSERT_TRUE(vterm::WaitForInput());
        }
    }
    // J with the driver, letter (0: the one offered) and shared name typed; Enter for
    // every box that follows.
    int Attach(const std::string& fsd, char letter, const std::string& shared, std::uint16_t& drive)
    {
        boxes_.clear();
        int rc = 99;
        Run([&rc, &drive] { rc = AttachDrive(drive); });
        Fill(shared, 1);
        Fill(letter ? std::string(1, letter) : std::string(), 1);
        Fill(fsd);
        vterm::TypeKey('\r', ScanEnter);
        AnswerBoxesWithEnter();
        return rc;
    }
    // K: the drive box answered with letter; each error box with Enter and the box
    // after it with Esc.
    int Detach(char letter, std::uint16_t& drive)
    {
        boxes_.clear();
        int rc = 99;
        Run([&rc, &drive] { rc = DetachDrive(drive); });
        EXPECT_TRUE(testsupport::WaitFor([] { return vterm::Screen().find("Detach Drive") != std::string::npos; }));
        vterm::TypeBytes(std::string(1, letter));
        while (!done_) {
            if (!vterm::WaitForInput(100) || done_) continue;
            boxes_.push_back(vterm::Screen());
            if (ErrorBoxShown()) vterm::TypeKey('\r', ScanEnter);
            else vterm::TypeKey(27, ScanEsc);
        }
        Finish();
        return rc;
    }
};

TEST_F(RemoteTest, TheFormOffersTheFreeLettersFromCAndEscChangesNothing)
{
    std::uint16_t drive = 3;
    int rc = 99;
    Run([&] { rc = AttachDrive(drive); });
    const std::string screen = vterm::Screen();
    EXPECT_NE(screen.find("Assign Drive To Remote File System"), std::string::npos) << screen;
    EXPECT_NE(screen.find("FSD Name: LAN"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Drive: E   Shared Name:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Unassigned:  E F G H I J K L M N O P Q R S T U V W X Y Z"), std::string::npos) << screen;
    // The drive field takes only the letters listed.
    Fill("", 1);
    Fill("c");
    EXPECT_NE(vterm::Screen().find("Drive: E "), std::string::npos) << vterm::Screen();
    Fill("r");
    EXPECT_NE(vterm::Screen().find("Drive: R "), std::string::npos) << vterm::Screen();
    vterm::TypeKey(27, ScanEsc);
    Finish();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(drive, 3);
    EXPECT_EQ(AttachFsdName, "LAN");
    EXPECT_EQ(AttachSharedName, std::string(ATTACH_SHARED_LENGTH, ' '));
}

TEST_F(RemoteTest, NoFreeLetterShowsOnlyTheMessage)
{
    std::string table;
    for (char l = 'C'; l <= 'Z'; ++l) {
        fs::create_directories(root_ / std::string(1, l));
        table += std::string(table.empty() ? "" : ";") + l + "=" + (root_ / std::string(1, l)).string();
    }
    Map(table);
    std::uint16_t drive = 3;
    int rc = 99;
    Run([&] { rc = AttachDrive(drive); });
    EXPECT_NE(vterm::Screen().find("No unassigned drive available"), std::string::npos) << vterm::Screen();
    EXPECT_EQ(vterm::Screen().find("FSD Name:"), std::string::npos);
    vterm::TypeKey('\r', ScanEnter);
    Finish();
    EXPECT_EQ(rc, 1);
}

class RemoteServerTest : public RemoteTest {
protected:
    TestSshServer server;
    std::string share;
    fs::path remote;

    void SetUp() override
    {
        RemoteTest::SetUp();
        if (!HaveTool("sshfs") || !fs::exists("/dev/fuse")) GTEST_SKIP() << "sshfs or /dev/fuse is missing";
        std::string why;
        if (!server.Start(root_ / "ssh", why)) GTEST_SKIP() << why;
        const fs::path runtime = root_ / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("KYP_SSH_CONFIG", server.clientConfig.c_str(), 1);
        remote = root_ / "served";
        WriteFile(remote / "Report.txt", "remote text");
        share = "kyptest:" + remote.string();
        ASSERT_LE(share.size(), ATTACH_SHARED_LENGTH);
    }
    void TearDown() override
    {
        Finish();
        fs::current_path("/");  // not inside a mount that goes now
        Os2ReloadDriveTable();  // what a failed test left attached goes
        server.Stop();
        ::unsetenv("KYP_SSH_CONFIG");
        ::unsetenv("XDG_RUNTIME_DIR");
        RemoteTest::TearDown();
    }
};

TEST_F(RemoteServerTest, AttachListSeeARemoteFileAndDetach)
{
    std::uint16_t drive = 3;
    ASSERT_EQ(Attach("sshfs", 'r', share, drive), 0) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(drive, 18);
    EXPECT_EQ(CurrentDrive(), 18);
    EXPECT_EQ(AttachFsdName, "SSHFS");
    EXPECT_EQ(AttachSharedName, share);

    // The new letter in the drive list, its description, DosQFSAttach and a listing.
    std::string letters;
    DriveLetters(letters);
    EXPECT_EQ(letters, "CDR");
    FsAttachInfo info;
    ASSERT_EQ(DosQFSAttach("R:", 0, 1, info), 0);
    EXPECT_EQ(info.fsdName, "SSHFS");
    EXPECT_EQ(info.fsaData, share);
    std::string description;
    DriveDescription('R', description);
    EXPECT_EQ(description.substr(0, 7), "(SSHF) ");
    EXPECT_EQ(description.substr(7, 8), "kyptest:");
    HDIR h = HDIR_CREATE;
    FileFindBuf found;
    std::uint16_t count = 1;
    ASSERT_EQ(DosFindFirst("R:\\REPORT.TXT", h, 0, found, count), 0);
    EXPECT_EQ(found.achName, "Report.txt");
    EXPECT_EQ(found.cbFile, 11u);
    DosFindClose(h);
    // The disk space monitor lists it with its remote name.
    Run([] { ShowDiskSpace(); });
    EXPECT_TRUE(testsupport::WaitFor([] { return vterm::Screen().find("R:") != std::string::npos &&
                                                 vterm::Screen().find("kyptest:") != std::string::npos; }))
        << vterm::Screen();
    vterm::TypeKey(27, ScanEsc);
    Finish();

    // Detached while current: the panel goes to another drive first.
    EXPECT_EQ(Detach('r', drive), 0) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_NE(drive, 18);
    EXPECT_EQ(CurrentDrive(), drive);
    DriveLetters(letters);
    EXPECT_EQ(letters, "CD");
    EXPECT_EQ(DosQFSAttach("R:", 0, 1, info), ERROR_INVALID_DRIVE);
    EXPECT_EQ(Forgotten, std::vector<std::uint16_t>{18});
}

TEST_F(RemoteServerTest, ANicknameIsAttachedUnderItsRemoteNameAndOfferedSo)
{
    const std::string config = "[Nicknames]\r\nserved = " + share + "\r\n";
    const char* old = ConfigText;
    ConfigText = config.c_str();
    std::uint16_t drive = 3;
    EXPECT_EQ(Attach("SSHFS", 0, "served", drive), 0) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_EQ(drive, 5);  // E:, the first free letter
    EXPECT_EQ(AttachSharedName, share);
    FsAttachInfo info;
    ASSERT_EQ(DosQFSAttach("E:", 0, 1, info), 0);
    EXPECT_EQ(info.fsaData, share);
    // The dialog opens with the remote name it stood for.
    int rc = 99;
    Run([&] { rc = AttachDrive(drive); });
    EXPECT_NE(vterm::Screen().find("Shared Name: kyptest:"), std::string::npos) << vterm::Screen();
    vterm::TypeKey(27, ScanEsc);
    Finish();
    ConfigText = old;
}

TEST_F(RemoteServerTest, RefusedAttachesLeaveNoLetterAndShowTheBox)
{
    const fs::path marker = root_ / "proxy-ran";
    struct Case {
        const char* why;
        std::string fsd, shared;
        int rc;
    };
    const std::vector<Case> cases = {
        {"unknown driver", "NETWARE", share, ERROR_INVALID_FSD_NAME},
        {"empty driver", " ", share, ERROR_INVALID_FSD_NAME},
        {"closed port", "SSHFS", "kypclosed:" + remote.string(), ERROR_BAD_NETPATH},
        {"a password in the name", "SSHFS", "root:secret@kyptest:/", ERROR_INVALID_PARAMETER},
        {"an option as the name", "SSHFS", "-oProxyCommand=touch " + marker.string(), ERROR_INVALID_PARAMETER},
    };
    const std::uint32_t before = DriveMapNow();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        std::uint16_t drive = 3;
        EXPECT_EQ(Attach(k.fsd, 0, k.shared, drive), k.rc);
        EXPECT_EQ(boxes_.size(), 1u);
        if (!boxes_.empty()) {
            EXPECT_EQ(boxes_.front().find("secret"), std::string::npos) << boxes_.front();
        }
        EXPECT_EQ(drive, 3);
        EXPECT_EQ(CurrentDrive(), 3);
        EXPECT_EQ(DriveMapNow(), before);
    }
    EXPECT_FALSE(fs::exists(marker));
    // An empty driver comes back as LAN; the password was kept nowhere.
    EXPECT_NE(AttachSharedName.find("ProxyCommand"), std::string::npos);
    std::uint16_t drive = 3;
    AttachFsdName.clear();
    Attach("SSHFS", 0, "root:secret@kyptest:/", drive);
    EXPECT_EQ(AttachSharedName.find("secret"), std::string::npos);
    int rc = 99;
    Run([&] { rc = AttachDrive(drive); });
    EXPECT_EQ(vterm::Screen().find("secret"), std::string::npos) << vterm::Screen();
    EXPECT_NE(vterm::Screen().find("FSD Name: SSHFS"), std::string::npos) << vterm::Screen();
    vterm::TypeKey(27, ScanEsc);
    Finish();
    AttachFsdName.clear();
    Run([&] { rc = AttachDrive(drive); });
    EXPECT_NE(vterm::Screen().find("FSD Name: LAN"), std::string::npos) << vterm::Screen();
    vterm::TypeKey(27, ScanEsc);
    Finish();
}

TEST_F(RemoteServerTest, ABusyDriveAndCAreNotDetached)
{
    std::uint16_t drive = 3;
    ASSERT_EQ(DosFSAttach("R:", "SSHFS", share, FS_ATTACH), 0);
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("R:\\REPORT.TXT", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY), 0);
    EXPECT_EQ(Detach('r', drive), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(boxes_.size(), 2u);  // the error box, then the drive box again
    EXPECT_TRUE(DriveMapNow() & (1u << 17));
    EXPECT_TRUE(Forgotten.empty());
    ASSERT_EQ(DosClose(hf), 0);

    EXPECT_EQ(Detach('c', drive), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DriveMapNow() & (1u << 2));
    // C: was current: the panel left it for another drive before the attempt.
    EXPECT_NE(drive, 3);
    EXPECT_EQ(CurrentDrive(), drive);

    // Esc in the box before any attempt.
    int rc = 99;
    Run([&] { rc = DetachDrive(drive); });
    vterm::TypeKey(27, ScanEsc);
    Finish();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(DosFSAttach("R:", "SSHFS", "", FS_DETACH), 0);
}

}  // namespace
