// Extended attributes over user.* xattrs, the stored attribute bits, and file
// systems without user xattrs.
#include "fs_fixture.h"

namespace {

using EaTest = FsTest;

// The value is copied by length, not up to a NUL, so binary values survive as long as the string
// passed in was built with its full size.
Fea MakeEa(const std::string& name, const std::string& value)
{
    return Fea{0, name, std::vector<std::uint8_t>(value.begin(), value.end())};
}

TEST_F(EaTest, SetQueryAndRemoveEas)
{
    if (!HaveTool("getfattr")) GTEST_SKIP() << "getfattr (package attr) is not installed";
    Write(c / "f", "");
    FeaList set;
    // The length of 8 is needed: the literal has a NUL as its fourth byte, and without a length
    // the string would stop after three bytes.
    set.list = {MakeEa(".TYPE", std::string("\xFD\xFF\x04\x00Text", 8)), MakeEa("AUTHOR", "me")};
    ASSERT_EQ(DosSetPathEAs("C:\\f", set), 0);
    // Read back with a host tool rather than the layer, which pins down the mapping: the EA AUTHOR
    // is the xattr user.AUTHOR, with the bare value and no header.
    EXPECT_EQ(Run("getfattr --only-values -n user.AUTHOR " + Quote((c / "f").string())), "me");
    FileStatus st;
    ASSERT_EQ(DosQPathInfo("C:\\f", 2, st), 0);
    EXPECT_EQ(st.cbList, FeaListSize(set));
    // The list's own length takes 4 bytes. Each EA then takes 4 header bytes and the name's NUL
    // (the 5), its name and its value: 18 for .TYPE, 13 for AUTHOR, 35 in all.
    EXPECT_EQ(st.cbList, 4u + (5 + 5 + 8) + (5 + 6 + 2));

    // Level 4: the FEA list bytes, 111 when the buffer is too small.
    std::vector<std::uint8_t> bytes;
    std::uint32_t needed = 0;
    // Ten bytes cannot hold the 35, but the needed size is still reported, so a caller can
    // allocate and ask again.
    EXPECT_EQ(DosQPathEAs("C:\\f", bytes, 10, needed), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(needed, st.cbList);
    ASSERT_EQ(DosQPathEAs("C:\\f", bytes, 65496, needed), 0);
    ASSERT_EQ(bytes.size(), st.cbList);
    // The list starts with its total length, low byte first, and that length counts itself. The
    // low two bytes are enough for 35.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), static_cast<int>(st.cbList));
    FeaList back;
    ASSERT_EQ(FeaListFromBytes(bytes.data(), bytes.size(), back), 0);
    ASSERT_EQ(back.list.size(), 2u);
    std::vector<std::uint8_t> viaInfo;
    // Tests the exact limit: one byte short is refused, exactly the list's size is accepted.
    EXPECT_EQ(DosQPathInfo("C:\\f", 4, viaInfo, st.cbList - 1), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(DosQPathInfo("C:\\f", 4, viaInfo, st.cbList), 0);
    EXPECT_EQ(viaInfo, bytes);
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen("C:\\f", hf, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_SHARE_DENYNONE), 0);
    // Asking through an open handle must give the same bytes, and the same refusal of a short
    // buffer, as asking by path.
    ASSERT_EQ(DosQFileInfo(hf, 4, viaInfo, 65496), 0);
    EXPECT_EQ(viaInfo, bytes);
    EXPECT_EQ(DosQFileInfo(hf, 4, viaInfo, 8), ERROR_BUFFER_OVERFLOW);
    DosClose(hf);
    // Values as another program wrote them, binary bytes included.
    Run("setfattr -n user.BIN -v 0x00ff10 " + Quote((c / "f").string()));
    ASSERT_EQ(DosQPathEAList("C:\\f", back), 0);
    bool sawBinary = false;
    for (const Fea& fea : back.list) {
        if (fea.name == "BIN") sawBinary = fea.value == std::vector<std::uint8_t>{0x00, 0xFF, 0x10};
    }
    EXPECT_TRUE(sawBinary);
    // BIN goes again so that just the two EAs set above are left for the removal check.
    Run("setfattr -x user.BIN " + Quote((c / "f").string()));
    // Index 4 is where the first entry starts, after the list's length, and its second byte is the
    // name length. A name of 200 bytes cannot fit in a list of 35, so parsing has to fail instead
    // of reading past the end.
    bytes[4 + 1] = 200;  // a name length beyond the list
    EXPECT_EQ(FeaListFromBytes(bytes.data(), bytes.size(), back), ERROR_EA_LIST_INCONSISTENT);

    // An empty value removes the EA; the layer's own xattrs are no EAs.
    FeaList removal;
    // NEVER.THERE was not set before: removing an absent EA counts as success and does not spoil
    // the rest of the list.
    removal.list = {Fea{0, "AUTHOR", {}}, Fea{0, "NEVER.THERE", {}}};
    ASSERT_EQ(DosSetPathEAs("C:\\f", removal), 0);
    ASSERT_EQ(DosQPathEAList("C:\\f", back), 0);
    // The list passed in still held older entries, so a size of one also shows that the query
    // replaces its contents and does not append.
    ASSERT_EQ(back.list.size(), 1u);
    EXPECT_EQ(back.list[0].name, ".TYPE");
    FeaList reserved;
    // DOSATTRIB is where DosSetFileMode keeps its bits. The name alone decides: even a well-formed
    // value is refused, so attributes cannot be changed by way of an EA.
    reserved.list = {MakeEa("DOSATTRIB", "0x2")};
    EXPECT_EQ(DosSetPathEAs("C:\\f", reserved), ERROR_INVALID_EA_NAME);
    reserved.list = {MakeEa("KYP.VOLUME", "x")};
    EXPECT_EQ(DosSetPathEAs("C:\\f", reserved), ERROR_INVALID_EA_NAME);
}

TEST_F(EaTest, DosOpen2GivesANewFileItsEas)
{
    FeaList eas;
    eas.list = {MakeEa("COMMENT", "copied")};
    HFILE hf = 0;
    std::uint16_t action = 0;
    ASSERT_EQ(DosOpen2("D:\\copy", hf, action, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                       OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, &eas), 0);
    FeaList got;
    // Asked while the file is still open for writing: the EAs are in place once the open returns,
    // not only after the close.
    ASSERT_EQ(DosQFileEAList(hf, got), 0);
    ASSERT_EQ(got.list.size(), 1u);
    EXPECT_EQ(got.list[0].value, eas.list[0].value);
    FileStatus st;
    ASSERT_EQ(DosQFileInfo(hf, 2, st), 0);
    EXPECT_EQ(st.cbList, FeaListSize(eas));
    DosClose(hf);
    // Replacing with another list leaves exactly that list.
    FeaList other;
    other.list = {MakeEa("OTHER", "1")};
    ASSERT_EQ(DosOpen2("D:\\copy", hf, action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS,
                       OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYWRITE, &other), 0);
    DosClose(hf);
    ASSERT_EQ(DosQPathEAList("D:\\copy", got), 0);
    ASSERT_EQ(got.list.size(), 1u);
    EXPECT_EQ(got.list[0].name, "OTHER");
}

TEST_F(EaTest, AttributeBitsInModeAndDosAttrib)
{
    if (!HaveTool("getfattr")) GTEST_SKIP() << "getfattr (package attr) is not installed";
    Write(c / "f", "");
    // Starts with every permission bit set, so that the check below sees the write bit cleared for
    // owner, group and others alike.
    fs::permissions(c / "f", fs::perms::all);
    ASSERT_EQ(DosSetFileMode("C:\\f", FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED | FILE_DIRECTORY), 0);
    EXPECT_EQ(fs::status(c / "f").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);  // every write bit cleared
    // Hidden 0x02, system 0x04 and archived 0x20 add up to 0x26. Read-only is missing because the
    // mode bits carry it, and the directory bit passed in is dropped.
    EXPECT_EQ(Run("getfattr --only-values -n user.DOSATTRIB " + Quote((c / "f").string())), "0x26");
    std::uint16_t attr = 0;
    ASSERT_EQ(DosQFileMode("C:\\f", attr), 0);
    EXPECT_EQ(attr, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED);
    ASSERT_EQ(DosSetFileMode("C:\\f", FILE_ARCHIVED), 0);
    // Clearing read-only gives write permission back to the owner alone. The group had it before
    // and does not regain it, so setting and clearing the attribute does not restore the old mode.
    EXPECT_TRUE((fs::status(c / "f").permissions() & fs::perms::owner_write) != fs::perms::none);
    EXPECT_TRUE((fs::status(c / "f").permissions() & fs::perms::group_write) == fs::perms::none);
    ASSERT_EQ(DosQFileMode("C:\\f", attr), 0);
    EXPECT_EQ(attr, FILE_ARCHIVED);
    ASSERT_EQ(DosSetFileMode("C:\\f", 0), 0);
    EXPECT_EQ(Run("getfattr -n user.DOSATTRIB " + Quote((c / "f").string())), "");  // removed

    // Dates: a zero field leaves that stamp alone.
    FileStatus st;
    ASSERT_EQ(DosQPathInfo("C:\\f", 1, st), 0);
    // The braces zero every field, which is what leaves the access date untouched here.
    FileStatus set{};
    set.fdateLastWrite = PackDate(24, 12, 1999);
    // Packed times count seconds in steps of two, so an even number comes back unchanged.
    set.ftimeLastWrite = PackTime(18, 30, 10);
    ASSERT_EQ(DosSetPathInfo("C:\\f", 1, set), 0);
    FileStatus now;
    ASSERT_EQ(DosQPathInfo("C:\\f", 1, now), 0);
    EXPECT_EQ(now.fdateLastWrite, set.fdateLastWrite);
    EXPECT_EQ(now.ftimeLastWrite, set.ftimeLastWrite);
    EXPECT_EQ(now.fdateLastAccess, st.fdateLastAccess);
    set.fdateLastWrite = PackDate(1, 13, 2000);  // there is no month 13
    EXPECT_EQ(DosSetPathInfo("C:\\f", 1, set), ERROR_INVALID_PARAMETER);
}

TEST_F(EaTest, StoredBitsInEverySambaForm)
{
    if (!HaveTool("setfattr")) GTEST_SKIP() << "setfattr (package attr) is not installed";
    struct Row {
        const char* value;  // as given to setfattr -v
        std::uint16_t attr;
    };
    // The hex spells the stored text byte by byte. Bits outside the known attributes are masked
    // off: 0x202 leaves 0x02, hidden. Text that is no number reads as no attributes, not as an
    // error.
    const Row rows[] = {
        {"0x3078323200", FILE_HIDDEN | FILE_ARCHIVED},                  // "0x22" NUL
        {"0x3078323000040004000000", FILE_ARCHIVED},                     // Samba 4: hex text, NUL, version...
        {"0x30784130", FILE_ARCHIVED},                                  // "0xA0": 0x80 normal is not ours
        {"0x3078323032", FILE_HIDDEN},                                  // "0x202": sparse besides
        {"0x30783030303030303234", FILE_SYSTEM | FILE_ARCHIVED},        // "0x00000024"
        {"garbage", 0},
    };
    Write(c / "f", "");
    for (const Row& r : rows) {
        // setfattr takes a value starting with 0x as hex bytes, so those rows go in bare, while
        // "garbage" is quoted and stored as text.
        Run(std::string("setfattr -n user.DOSATTRIB -v ") + (r.value[0] == '0' ? r.value : Quote(r.value)) + " " +
            Quote((c / "f").string()));
        // Starts at a value no row expects, so a call that succeeds without filling it in is
        // noticed.
        std::uint16_t attr = 0xFFFF;
        ASSERT_EQ(DosQFileMode("C:\\f", attr), 0) << r.value;
        EXPECT_EQ(attr, r.attr) << r.value;
    }
}

TEST_F(EaTest, DatesAreClampedToWhatFdateHolds)
{
    Write(c / "old", "");
    Write(c / "future", "");
    Run("touch -m -d '1970-01-02 00:00:00' " + Quote((c / "old").string()));
    Run("touch -m -d '2200-01-01 00:00:00' " + Quote((c / "future").string()));
    FileStatus st;
    ASSERT_EQ(DosQPathInfo("C:\\old", 1, st), 0);
    // The year is kept in 7 bits counted from 1980, so 1980 to 2107 is the whole range. Dates
    // outside it stop at the nearest end instead of wrapping round to a wrong year.
    EXPECT_EQ(st.fdateLastWrite, PackDate(1, 1, 1980));
    ASSERT_EQ(DosQPathInfo("C:\\future", 1, st), 0);
    EXPECT_EQ(st.fdateLastWrite, PackDate(31, 12, 2107));
}

TEST_F(EaTest, FileSystemWithoutUserXattrs)
{
    if (!IsRoot()) GTEST_SKIP() << "mounting a ramfs needs root";
    const fs::path ram = base / "ram";
    fs::create_directories(ram);
    if (std::system(("mount -t ramfs ramfs " + Quote(ram.string())).c_str()) != 0)
        GTEST_SKIP() << "ramfs could not be mounted here";
    MapDrives("C=" + c.string() + ";R=" + ram.string(), c);
    Write(ram / "f", "");
    // Whether ramfs takes user xattrs depends on the kernel, so it is tried out first; "ok" is
    // printed only if setfattr succeeded.
    const bool hasXattrs = Run("setfattr -n user.probe -v 1 " + Quote((ram / "f").string()) + " && echo ok") == "ok\n";
    if (!hasXattrs) {
        FeaList eas;
        eas.list = {MakeEa("A", "1")};
        EXPECT_EQ(DosSetPathEAs("R:\\f", eas), ERROR_EAS_NOT_SUPPORTED);
        EXPECT_EQ(DosSetFileMode("R:\\f", FILE_HIDDEN), ERROR_EAS_NOT_SUPPORTED);
        EXPECT_EQ(DosSetFileMode("R:\\f", FILE_READONLY), 0);  // R is a mode bit
        FileStatus st;
        ASSERT_EQ(DosQPathInfo("R:\\f", 2, st), 0);
        // Querying is no error here: the answer is an empty list, which is just its 4-byte length.
        EXPECT_EQ(st.cbList, 4u);
        HFILE hf = 0;
        std::uint16_t action = 0;
        EXPECT_EQ(DosOpen2("R:\\g", hf, action, 0, 0, OPEN_ACTION_CREATE_IF_NEW,
                           OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &eas), ERROR_EAS_NOT_SUPPORTED);
        EXPECT_FALSE(fs::exists(ram / "g"));  // nothing half made
    }
    std::system(("umount " + Quote(ram.string())).c_str());
    // Skipping returns from the test at once, so it has to come after the umount.
    if (hasXattrs) GTEST_SKIP() << "ramfs keeps user xattrs on this kernel";
}

}  // namespace
