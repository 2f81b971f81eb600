// Tree walks: the records against DosFindFirst2 and against find, the order whatever
// the number of workers, links, mounts, refusals, directories that change during the
// walk, stopping, depth, width and mangled names.
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "fs_fixture.h"

namespace {

// Fixture for the tree-walk tests. Its helpers reduce a walk to text: WalkAll drains a handle into
// a vector, Describe prints that vector, and ReferenceWalk prints the same layout from the find
// calls, so a whole tree is compared with one string comparison.
class WalkTest : public FsTest {
protected:
    // Every result of a walk; timeoutMs 0 polls, as a caller with a progress box does.
    static std::vector<WalkDir> WalkAll(const std::string& path, WalkOptions options, std::int32_t timeoutMs = -1)
    {
        // The checks here are EXPECT, since ASSERT cannot be used in a function that returns a
        // value. If the open fails, hw stays 0, the first DosWalkNext ends the loop with an error,
        // and the caller gets an empty vector along with the reported failures.
        std::vector<WalkDir> all;
        HWALK hw = 0;
        EXPECT_EQ(DosWalkOpen(path, options, hw), 0) << path;
        WalkDir dir;
        APIRET rc;
        // A timeout means no result is ready yet and the loop asks again, so with timeoutMs 0 it
        // spins. Any other code ends the loop and has to be ERROR_NO_MORE_FILES.
        while ((rc = DosWalkNext(hw, dir, timeoutMs)) == NO_ERROR || rc == ERROR_SEM_TIMEOUT) {
            if (rc == NO_ERROR) all.push_back(dir);
        }
        EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
        EXPECT_EQ(DosWalkClose(hw), 0);
        return all;
    }

    // One record as text, used for walk entries and find records alike, so a difference in the
    // output is a difference in the data. The name is joined on outside buf, so a long one cannot
    // cut off the numbers.
    static std::string Line(const FileFindBuf& e)
    {
        char buf[160];
        std::snprintf(buf, sizeof buf, " %02X %llu %llu %u %04X%04X %04X%04X %04X%04X", e.attrFile,
                      static_cast<unsigned long long>(e.cbFile), static_cast<unsigned long long>(e.cbFileAlloc),
                      e.cbList, e.fdateCreation, e.ftimeCreation, e.fdateLastAccess, e.ftimeLastAccess,
                      e.fdateLastWrite, e.ftimeLastWrite);
        return e.achName + buf;
    }

    // The walk as text: each directory's path, then its entries.
    static std::string Describe(const std::vector<WalkDir>& dirs, bool withIndices)
    {
        // Without indices the text has exactly the layout ReferenceWalk writes. That form leaves
        // out rc, so a refused directory looks like an empty one; with indices, the numbering,
        // level, rc and fsWalk are compared too.
        std::string out;
        for (const WalkDir& d : dirs) {
            if (withIndices) {
                out += std::to_string(d.iDir) + " " + std::to_string(d.iParent) + " " + std::to_string(d.iEntry) +
                       " " + std::to_string(d.level) + " rc " + std::to_string(d.rc) + " ";
            }
            out += d.achPath + "\n";
            for (const WalkEntry& e : d.entries) {
                out += "  " + Line(e) + (withIndices ? " " + std::to_string(e.fsWalk) : std::string()) + "\n";
            }
        }
        return out;
    }

    // The same walk through the public calls: a directory listed at level 2, then
    // each subdirectory in listing order; links are not entered.
    static void ReferenceWalk(const std::string& path, std::string& out)
    {
        out += path + "\n";
        // Names are collected first and entered later, because the order being checked puts a
        // directory's complete listing before the listings of its children.
        std::vector<std::string> subdirs;
        HDIR h = HDIR_CREATE;
        FileFindBuf buf;
        std::uint16_t count = 1;
        // A drive root already ends in a backslash: "C:\" gives "C:\*", while "C:\docs" gives
        // "C:\docs\*".
        const std::string prefix = path.back() == '\\' ? path : path + "\\";
        APIRET rc = DosFindFirst2(prefix + "*", h, 0x17, buf, count, 2);
        while (rc == 0) {
            if (buf.achName != "." && buf.achName != "..") {
                out += "  " + Line(buf) + "\n";
                if ((buf.attrFile & FILE_DIRECTORY) && !(buf.attrFile & FILE_LINK)) subdirs.push_back(buf.achName);
            }
            rc = DosFindNext(h, buf, count);
        }
        // Closed before the recursion, so one find handle is open at a time however deep the tree
        // goes.
        DosFindClose(h);
        for (const std::string& s : subdirs) ReferenceWalk(prefix + s, out);
    }

    // A tree of about dirs directories, random in shape, with files of random sizes.
    void MakeTree(const fs::path& top, int dirs, unsigned seed)
    {
        // The generator's sequence is fixed by the C++ standard, so the same seed and number of
        // directories give the same shape and sizes on each run.
        std::mt19937 random(seed);
        std::vector<fs::path> made{top};
        fs::create_directories(top);
        // Counting starts at 1 because top is itself one of the dirs: 1500 means top and d1 to
        // d1499. For d1 the list of possible parents holds top alone, so d1 is sure to lie
        // directly in it.
        for (int i = 1; i < dirs; ++i) {
            const fs::path parent = made[random() % made.size()];
            made.push_back(parent / ("d" + std::to_string(i)));
            fs::create_directory(made.back());
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            // Zero to four files for each directory, of 0 to 4999 bytes, so empty directories and
            // empty files can both turn up.
            for (unsigned f = 0, n = random() % 5; f < n; ++f)
                Write(made[i] / ("f" + std::to_string(f) + ".txt"), std::string(random() % 5000, 'x'));
        }
    }

    // Host directory of a result whose path holds plain names only.
    fs::path HostOf(const std::string& os2Path) const
    {
        // Cuts off the three characters of drive and root: "C:\d1\d2" becomes "d1/d2" under c. The
        // root leaves an empty rest and gives c itself, as c / "" would end in a slash and not
        // match the directory names find prints. The drive letter is not looked at, so pass paths
        // on C: alone.
        std::string rest = os2Path.substr(3);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        return rest.empty() ? c : c / rest;
    }

    static std::size_t CountIn(const fs::path& dir)
    {
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }
};

// Builds a tree with one example of each kind of entry, then checks it three ways: as text against
// the find calls, through the indices that link results to one another, and again with file
// attributes or EA sizes left out.
TEST_F(WalkTest, RecordsAreThoseOfTheListingsInTheOrderOfAPlainWalk)
{
    Write(c / "docs" / "readme.txt", std::string(100, 'r'));
    Write(c / "docs" / ".hidden", "12345");
    Write(c / "docs" / "ro.txt", "ro");
    // With the write bits gone the attribute comes from the file's mode and not from a stored
    // value, so it has to survive the later walk that does without file attributes.
    fs::permissions(c / "docs" / "ro.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Write(c / "docs" / "sys.bin", "s");
    ASSERT_EQ(DosSetFileMode("C:\\docs\\sys.bin", FILE_SYSTEM | FILE_ARCHIVED), 0);
    Write(c / "docs" / "eas.txt", "e");
    FeaList eas;
    eas.list = {Fea{0, "AUTHOR", {'m', 'e'}}, Fea{0, ".TYPE", {0xFD, 0xFF, 4, 0, 'T', 'e', 'x', 't'}}};
    ASSERT_EQ(DosSetPathEAs("C:\\docs\\eas.txt", eas), 0);
    fs::create_directories(c / "docs" / "sub" / "inner");
    // A directory with EAs beside a file with EAs gives both halves of the EA table further down a
    // size to show or to suppress.
    ASSERT_EQ(DosSetPathEAs("C:\\docs\\sub", eas), 0);
    Write(c / "docs" / "own.txt", "o");  // only the layer's own xattrs: no EAs
    // Where setfattr is missing the file simply has no such attribute. The comparison with the
    // listing holds either way.
    if (HaveTool("setfattr")) Run("setfattr -n user.KYP.VOLUME -v X " + Quote((c / "docs" / "own.txt").string()));
    fs::create_directories(c / "empty");
    Write(c / "deep" / "a" / "b" / "c" / "e.txt", "deep");
    fs::create_directories(c / "big");
    std::ofstream(c / "big" / "huge.bin").close();
    fs::resize_file(c / "big" / "huge.bin", 5ull << 30);  // sparse, beyond 32 bits
    fs::create_directories(c / "links");
    // One link of each kind: to a file, to a directory, to nothing, out of the tree and back to
    // its own directory. Entering either of the last two would add results that ReferenceWalk does
    // not have.
    fs::create_symlink("../docs/readme.txt", c / "links" / "tofile");
    fs::create_directory_symlink("../docs", c / "links" / "todir");
    fs::create_symlink("nowhere", c / "links" / "dangling");
    fs::create_directory_symlink("/", c / "links" / "root");
    fs::create_directory_symlink(".", c / "links" / "loop");
    Write(c / "names" / "\xE5\xA0\xB1\xE5\x91\x8A.pdf", "report");  // 報告.pdf
    Write(c / "names" / "a:b", "colon");
    Write(c / "names" / "\xE6\x97\xA5\xE6\x9C\xAC" / "x.txt", "jp");  // 日本
    Write(c / "names" / "K\xC3\xA4se", "cheese");  // Käse: shown converted

    // Listing a directory sets its access time once; from then on both agree.
    WalkAll("C:\\", {});
    std::string reference;
    ReferenceWalk("C:\\", reference);
    // The reference lists at level 2, which fills in cbList, so the walk must ask for the EAs of
    // files and directories or the two texts would differ in that column.
    const std::vector<WalkDir> all = WalkAll("C:\\", {WALK_EAS_ALL, 0});
    EXPECT_EQ(Describe(all, false), reference);
    reference.clear();
    ReferenceWalk("C:\\docs", reference);
    // The start is given in capitals but the reference is built from "C:\docs", so this also
    // checks that the paths handed out carry the case of the name on disk.
    EXPECT_EQ(Describe(WalkAll("C:\\DOCS", {WALK_EAS_ALL, 3}), false), reference);

    // Indices tie each directory to its entry in its parent.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].iParent, WALK_NO_PARENT);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const WalkDir& d = all[i];
        EXPECT_EQ(d.iDir, i);
        // A parent is delivered before its children, so its index is smaller. ASSERT is needed
        // here and for iEntry, since both are used as subscripts right after.
        ASSERT_LT(d.iParent, i);
        const WalkDir& p = all[d.iParent];
        ASSERT_LT(d.iEntry, p.entries.size());
        EXPECT_EQ(p.entries[d.iEntry].fsWalk, WALK_ENTERED);
        EXPECT_EQ(d.level, p.level + 1);
        EXPECT_EQ(d.achPath, (p.achPath.back() == '\\' ? p.achPath : p.achPath + "\\") + p.entries[d.iEntry].achName);
    }

    // Without file attributes: files keep those of their mode and name only.
    const std::vector<WalkDir> plain = WalkAll("C:\\", {WALK_EAS_DIRS, 0, false});
    ASSERT_EQ(plain.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(plain[i].entries.size(), all[i].entries.size());
        for (std::size_t k = 0; k < all[i].entries.size(); ++k) {
            const WalkEntry& full = all[i].entries[k];
            // The attributes that must disappear from files. A leading dot makes a file hidden by
            // its name alone, so ".hidden" keeps FILE_HIDDEN, while sys.bin loses FILE_SYSTEM and
            // FILE_ARCHIVED. Directories are expected to keep all of theirs.
            const std::uint16_t stored = FILE_SYSTEM | FILE_ARCHIVED | (full.achName[0] == '.' ? 0 : FILE_HIDDEN);
            const std::uint16_t want = (full.attrFile & FILE_DIRECTORY) ? full.attrFile : full.attrFile & ~stored;
            EXPECT_EQ(plain[i].entries[k].attrFile, want) << full.achName;
        }
    }

    // EA sizes only where asked: 0 elsewhere.
    auto eaSizes = [](const std::vector<WalkDir>& dirs) {
        std::vector<std::pair<std::uint16_t, std::uint32_t>> v;
        for (const WalkDir& d : dirs)
            for (const WalkEntry& e : d.entries) v.emplace_back(e.attrFile & FILE_DIRECTORY, e.cbList);
        return v;
    };
    const auto every = eaSizes(all);
    struct Row {
        std::uint16_t fsEas;
        bool dirs, files;
    };
    for (const Row& row : {Row{WALK_EAS_NONE, false, false}, Row{WALK_EAS_DIRS, true, false},
                           Row{WALK_EAS_FILES, false, true}}) {
        const auto got = eaSizes(WalkAll("C:\\", {row.fsEas, 0}));
        ASSERT_EQ(got.size(), every.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // With WALK_EAS_DIRS, for example, docs\sub must show the same size as in the full
            // walk and docs\eas.txt must show 0.
            const bool asked = got[i].first ? row.dirs : row.files;
            EXPECT_EQ(got[i].second, asked ? every[i].second : 0u) << row.fsEas << " " << i;
        }
    }
}

TEST_F(WalkTest, AnyNumberOfWorkersGivesTheSameWalk)
{
    MakeTree(c / "t", 1500, 7);
    FeaList ea;
    ea.list = {Fea{0, "NOTE", {'x'}}};
    // MakeTree puts d1 directly under its top, so this path exists whatever the seed.
    ASSERT_EQ(DosSetPathEAs("C:\\t\\d1", ea), 0);
    // A walk whose result is dropped, so that access times have settled before the texts are
    // compared.
    WalkAll("C:\\t", {});
    // The walk with one worker is the baseline. The text includes the indices, so the numbering of
    // directories must not depend on which worker finishes first either.
    const std::string one = Describe(WalkAll("C:\\t", {WALK_EAS_ALL, 1}), true);
    // Makes sure the baseline really holds entries. Four empty texts would agree as well.
    EXPECT_NE(one.find("d1 "), std::string::npos);
    EXPECT_EQ(Describe(WalkAll("C:\\t", {WALK_EAS_ALL, 0}), true), one);
    EXPECT_EQ(Describe(WalkAll("C:\\t", {WALK_EAS_ALL, 4}, 0), true), one);
    EXPECT_EQ(Describe(WalkAll("C:\\t", {WALK_EAS_ALL, 64}), true), one);
}

TEST_F(WalkTest, BytesPerDirectoryAndInAllAgreeWithFind)
{
    MakeTree(c, 400, 11);
    Write(c / "dots" / ".dot", std::string(777, 'd'));
    Write(c / "sparse" / "disk.img", "");
    fs::resize_file(c / "sparse" / "disk.img", (4ull << 30) + 123);

    // find prints size and parent directory for whatever is not a directory, and awk adds the
    // sizes up by directory. The %.0f prints a sum beyond 32 bits in full.
    const std::string found = Run("find " + Quote(c.string()) +
                                  " ! -type d -printf '%s %h\\n' | awk '{s[$2]+=$1} END {for (d in s) printf \"%s %.0f\\n\", d, s[d]}'");
    std::map<std::string, std::uint64_t> expected;
    std::uint64_t expectedTotal = 0;
    std::istringstream in(found);
    std::string dir;
    std::uint64_t bytes = 0;
    // Splits at white space, which works because no directory name in this tree has a blank in it.
    while (in >> dir >> bytes) {
        expected[dir] = bytes;
        expectedTotal += bytes;
    }
    ASSERT_GT(expected.size(), 100u);

    std::map<std::string, std::uint64_t> walked;
    std::uint32_t dirs = 0, files = 0;
    for (const WalkDir& d : WalkAll("C:\\", {WALK_EAS_DIRS, 0})) {
        ++dirs;
        std::uint64_t sum = 0;
        for (const WalkEntry& e : d.entries) {
            if (e.attrFile & FILE_DIRECTORY) continue;
            sum += e.cbFile;
            ++files;
        }
        if (sum || !d.entries.empty()) walked[HostOf(d.achPath).string()] = sum;
    }
    // Directories with a total of 0 are dropped on both sides. One that holds nothing but
    // subdirectories has a sum of 0 in the walk and no line at all from find, so the maps would
    // differ without this.
    for (auto it = walked.begin(); it != walked.end();) it = it->second ? std::next(it) : walked.erase(it);
    for (auto it = expected.begin(); it != expected.end();) it = it->second ? std::next(it) : expected.erase(it);
    EXPECT_EQ(walked, expected);

    TreeUsage usage;
    ASSERT_EQ(DosQTreeUsage("C:\\", usage), 0);
    EXPECT_EQ(usage.cbFiles, expectedTotal);
    EXPECT_EQ(usage.cFiles, files);
    EXPECT_EQ(usage.cFiles, std::stoul(Run("find " + Quote(c.string()) + " ! -type d | wc -l")));
    EXPECT_EQ(usage.cDirs, dirs);
    // The 400 of MakeTree, c included, and then dots and sparse.
    EXPECT_EQ(usage.cDirs, 402u);
    EXPECT_EQ(usage.cErrors, 0u);
    // The sparse file claims over 4 GB and occupies next to nothing, which outweighs the rounding
    // up of the small files to whole blocks.
    EXPECT_LT(usage.cbAlloc, usage.cbFiles);  // the sparse file
    // The same usage is passed again: one directory and the size of one file show that the totals
    // start afresh and are not added to those of the previous call.
    ASSERT_EQ(DosQTreeUsage("C:\\sparse", usage, 1), 0);
    EXPECT_EQ(usage.cbFiles, (4ull << 30) + 123);
    EXPECT_EQ(usage.cDirs, 1u);

    EXPECT_EQ(DosQTreeUsage("C:\\nothing", usage), ERROR_PATH_NOT_FOUND);
}

TEST_F(WalkTest, StartErrorsAndHandles)
{
    Write(c / "file", "f");
    HWALK hw = 0;
    EXPECT_EQ(DosWalkOpen("C:\\missing", {}, hw), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosWalkOpen("C:\\missing\\deeper", {}, hw), ERROR_PATH_NOT_FOUND);
    // A start that exists but is a file gets the same error as one that is missing.
    EXPECT_EQ(DosWalkOpen("C:\\file", {}, hw), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosWalkOpen("Q:\\", {}, hw), ERROR_INVALID_DRIVE);
    WalkDir dir;
    EXPECT_EQ(DosWalkNext(0, dir), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWalkNext(999, dir), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWalkClose(999), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWalkSkip(999, 0), ERROR_INVALID_HANDLE);

    // A start given relative to the current directory, in another case.
    fs::create_directories(c / "Sub" / "x");
    ASSERT_EQ(DosChDir("C:\\SUB"), 0);
    std::vector<WalkDir> all = WalkAll("x", {});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].achPath, "C:\\Sub\\x");
    // A drive without a backslash means its current directory, so the results are Sub and Sub\x.
    // The root would have given three.
    all = WalkAll("C:", {});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].achPath, "C:\\Sub");

    // A simulated failure of the walk's calls.
    Os2FailNextCalls(1, ERROR_NOT_READY, "DosWalkOpen");
    EXPECT_EQ(DosWalkOpen("C:\\", {}, hw), ERROR_NOT_READY);
    ASSERT_EQ(DosWalkOpen("C:\\", {}, hw), 0);
    Os2FailNextCalls(1, ERROR_GEN_FAILURE, "DosWalkNext");
    // The failed call must not use up a result: the next one still delivers the start directory.
    EXPECT_EQ(DosWalkNext(hw, dir), ERROR_GEN_FAILURE);
    EXPECT_EQ(DosWalkNext(hw, dir), 0);
    EXPECT_EQ(dir.achPath, "C:\\");
    EXPECT_EQ(DosWalkClose(hw), 0);
    EXPECT_EQ(DosWalkClose(hw), ERROR_INVALID_HANDLE);

    // No thread at all, or fewer than asked for.
    Os2FailNextCalls(1, ERROR_NOT_ENOUGH_MEMORY, "DosCreateThread");
    EXPECT_EQ(DosWalkOpen("C:\\", {}, hw), 89);
    Os2FailNextCalls(1, ERROR_NOT_ENOUGH_MEMORY, "DosCreateThread", 2);
    // The three are the root, Sub and Sub\x. Failing to create a thread costs speed and not
    // results, as long as some worker was started.
    EXPECT_EQ(WalkAll("C:\\", {WALK_EAS_NONE, 8}).size(), 3u);
}

TEST_F(WalkTest, LinksAreListedAndNeverEntered)
{
    fs::create_directories(c / "a" / "b");
    Write(c / "a" / "b" / "f", "12");
    fs::create_directory_symlink("..", c / "a" / "b" / "up");      // a loop
    fs::create_directory_symlink("/", c / "a" / "root");           // the whole host
    fs::create_directory_symlink(c / "a", c / "a" / "b" / "self");  // absolute, a loop too
    const std::vector<WalkDir> all = WalkAll("C:\\", {WALK_EAS_ALL, 0});
    std::vector<std::string> paths;
    for (const WalkDir& d : all) paths.push_back(d.achPath);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\", "C:\\a", "C:\\a\\b"}));
    std::set<std::string> links;
    for (const WalkDir& d : all) {
        for (const WalkEntry& e : d.entries) {
            if (!(e.attrFile & FILE_LINK)) continue;
            links.insert(e.achName);
            // A link to a directory carries FILE_DIRECTORY as well as FILE_LINK, so code that
            // descends by the directory bit alone would follow the loops. fsWalk is what says
            // whether the walk goes in.
            EXPECT_EQ(e.attrFile & FILE_DIRECTORY, FILE_DIRECTORY) << e.achName;
            EXPECT_EQ(e.fsWalk, WALK_LEAF) << e.achName;
        }
    }
    EXPECT_EQ(links, (std::set<std::string>{"up", "root", "self"}));
    TreeUsage usage;
    ASSERT_EQ(DosQTreeUsage("C:\\", usage), 0);
    EXPECT_EQ(usage.cDirs, 3u);
}

TEST_F(WalkTest, PseudoFileSystemsOfTheHostAreListedNotEntered)
{
    // The host's root as a drive: its first listing, with every subdirectory skipped.
    MapDrives("C=" + c.string() + ";R=/", c);
    HWALK hw = 0;
    ASSERT_EQ(DosWalkOpen("R:\\", {}, hw), 0);
    WalkDir root;
    ASSERT_EQ(DosWalkNext(hw, root), 0);
    std::map<std::string, std::uint8_t> how;
    for (std::uint32_t i = 0; i < root.entries.size(); ++i) {
        how[root.entries[i].achName] = root.entries[i].fsWalk;
        if (root.entries[i].fsWalk == WALK_ENTERED) {
            // The index refers to the entries of the directory delivered last, so the skips have
            // to come before the next DosWalkNext. With all entered subdirectories skipped, the
            // walk ends after this one result.
            EXPECT_EQ(DosWalkSkip(hw, i), 0);
        }
    }
    // One past the last entry, the smallest index that is out of range.
    EXPECT_EQ(DosWalkSkip(hw, static_cast<std::uint32_t>(root.entries.size())), ERROR_INVALID_PARAMETER);
    WalkDir next;
    EXPECT_EQ(DosWalkNext(hw, next), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosWalkClose(hw), 0);

    int checked = 0;
    for (const char* name : {"proc", "sys", "dev", "run"}) {
        const std::string type = Run(std::string("findmnt -n -o FSTYPE --mountpoint /") + name);
        // An empty type means that nothing is mounted exactly there, or that findmnt is missing.
        // Directories on the disk file systems named here are ordinary ones to the walk, so there
        // is nothing to check for them.
        if (type.empty() || type == "ext4\n" || type == "xfs\n" || type == "btrfs\n") continue;
        ++checked;
        ASSERT_EQ(how.count(name), 1u) << name;
        EXPECT_EQ(how[name], WALK_NOT_ENTERED) << name << " " << type;
    }
    // With findmnt present at least one of the four must have been tested, or the loop would pass
    // without having checked anything.
    if (HaveTool("findmnt")) {
        EXPECT_GT(checked, 0);
    }
}

TEST_F(WalkTest, MountsInsideTheTree)
{
    if (!IsRoot()) GTEST_SKIP() << "mounting needs root";
    if (Run("findmnt -n -o FSTYPE -T " + Quote(c.string())) == "tmpfs\n")
        GTEST_SKIP() << "the fixture itself lies on a file system that is not entered";
    fs::create_directories(c / "m" / "tmp");
    fs::create_directories(c / "m" / "proc");
    fs::create_directories(c / "m" / "loop");
    fs::create_directories(c / "m" / "other");
    Write(d / "data" / "seen.txt", "abc");
    // The destructor runs on every way out of the test body, a failed ASSERT or a skip included,
    // and so before the fixture's own teardown. It goes backwards so that a later mount is removed
    // before one it may depend on.
    struct Unmount {
        std::vector<std::string> points;
        ~Unmount()
        {
            for (auto it = points.rbegin(); it != points.rend(); ++it) Run("umount " + Quote(*it));
        }
    } mounted;
    // Records a mount point after mount has succeeded, so the destructor does not try to unmount a
    // directory where nothing was mounted.
    auto mount = [&](const std::string& args, const fs::path& at) {
        if (std::system(("mount " + args + " " + Quote(at.string()) + " 2>/dev/null").c_str()) != 0) return false;
        mounted.points.push_back(at.string());
        return true;
    };
    // The first mount shows whether mounting is allowed here at all, as root in a container may
    // still be refused. After that, a failure is a real one.
    if (!mount("-t tmpfs none", c / "m" / "tmp")) GTEST_SKIP() << "mount refused";
    Write(c / "m" / "tmp" / "hidden.txt", "in memory");
    ASSERT_TRUE(mount("-t proc proc", c / "m" / "proc"));
    ASSERT_TRUE(mount("--bind " + Quote(c.string()), c / "m" / "loop"));    // the tree inside itself
    ASSERT_TRUE(mount("--bind " + Quote(d.string()), c / "m" / "other"));  // another place: walked

    const std::vector<WalkDir> all = WalkAll("C:\\", {WALK_EAS_DIRS, 0});
    std::vector<std::string> paths;
    for (const WalkDir& w : all) paths.push_back(w.achPath);
    std::sort(paths.begin(), paths.end());
    // The bind mount of the other drive's directory is walked like any subdirectory, so its data
    // directory appears below C:\m\other. The remaining three mounts give no result of their own.
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\", "C:\\m", "C:\\m\\other", "C:\\m\\other\\data"}));
    for (const WalkDir& w : all) {
        if (w.achPath != "C:\\m") continue;
        std::map<std::string, std::uint8_t> how;
        for (const WalkEntry& e : w.entries) how[e.achName] = e.fsWalk;
        EXPECT_EQ(how, (std::map<std::string, std::uint8_t>{
                           {"loop", WALK_NOT_ENTERED}, {"other", WALK_ENTERED},
                           {"proc", WALK_NOT_ENTERED}, {"tmp", WALK_NOT_ENTERED}}));
    }
    // A start on a pseudo file system is walked itself.
    const std::vector<WalkDir> tmp = WalkAll("C:\\m\\tmp", {});
    ASSERT_EQ(tmp.size(), 1u);
    ASSERT_EQ(tmp[0].entries.size(), 1u);
    EXPECT_EQ(tmp[0].entries[0].achName, "hidden.txt");

    // A file system without xattrs: empty EA lists, attributes from the mode.
    fs::create_directories(c / "ram");
    ASSERT_TRUE(mount("-t ramfs none", c / "ram"));
    Write(c / "ram" / "a" / "b.txt", "bb");
    Write(c / "ram" / ".c", "c");
    std::string reference;
    ReferenceWalk("C:\\ram", reference);
    const std::vector<WalkDir> ram = WalkAll("C:\\ram", {WALK_EAS_ALL, 0});
    EXPECT_EQ(Describe(ram, false), reference);
    // An entry without EAs has 4 in cbList. This checks that the reference really shows that
    // value, since the comparison above would also pass if both sides were wrong in the same way.
    EXPECT_NE(reference.find(" 4 "), std::string::npos);
}

TEST_F(WalkTest, UnreadableDirectoriesGiveTheirErrorAndTheRestIsWhole)
{
    // Root ignores permission bits, so the refusals below would not happen. The test is run again
    // as nobody instead, and an empty verdict means that run passed.
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict == "unavailable") GTEST_SKIP() << "root passes every check and cannot run this as nobody";
        EXPECT_EQ(verdict, "");
        return;
    }
    Write(c / "open" / "a.txt", "aaa");
    Write(c / "closed" / "secret", "s");
    Write(c / "closed" / "sub" / "deeper", "d");
    Write(c / "blind" / "seen", "b");  // readable, not searchable
    Write(c / "later" / "b.txt", "bb");
    fs::permissions(c / "closed", fs::perms::none);
    // Read without search permission lets the names be read but not the files' data be queried.
    // The directory therefore counts as listed, with rc 0, and its entry is left out.
    fs::permissions(c / "blind", fs::perms::owner_read);
    std::map<std::string, std::pair<APIRET, std::size_t>> got;
    for (const WalkDir& w : WalkAll("C:\\", {WALK_EAS_ALL, 0})) got[w.achPath] = {w.rc, w.entries.size()};
    // The root's four entries are blind, closed, later and open. C:\closed\sub is absent because
    // its parent could not be listed, and the error 5 does not stop the directories after it.
    EXPECT_EQ(got, (std::map<std::string, std::pair<APIRET, std::size_t>>{{"C:\\", {0, 4}},
                                                                           {"C:\\blind", {0, 0}},
                                                                           {"C:\\closed", {5, 0}},
                                                                           {"C:\\later", {0, 1}},
                                                                           {"C:\\open", {0, 1}}}));
    // As the listings show them.
    for (const std::string& name : List("C:\\blind\\*")) EXPECT_TRUE(name == "." || name == "..") << name;
    TreeUsage usage;
    ASSERT_EQ(DosQTreeUsage("C:\\", usage), 0);
    EXPECT_EQ(usage.cErrors, 1u);
    // The 3 bytes of a.txt and the 2 of b.txt. The files in closed and blind add nothing, and
    // blind is not counted as an error either.
    EXPECT_EQ(usage.cbFiles, 5u);
    const std::vector<WalkDir> closed = WalkAll("C:\\closed", {});
    ASSERT_EQ(closed.size(), 1u);
    // A start that cannot be read still opens. The refusal comes as the rc of the first and single
    // result.
    EXPECT_EQ(closed[0].rc, ERROR_ACCESS_DENIED);
}

TEST_F(WalkTest, DirectoriesThatChangeDuringTheWalk)
{
    // Workers run a few thousand directories ahead of the caller at most: of a wide
    // directory's subdirectories, the ones far down its listing are opened only after
    // the caller has taken it, so they can be changed before that.
    const fs::path wide = c / "wide";
    fs::create_directories(wide);
    ASSERT_EQ(std::system(("cd " + Quote(wide.string()) +
                           " && seq -f 's%g' 6000 | xargs mkdir && seq -f 's%g/f.txt' 6000 | xargs touch")
                              .c_str()),
              0);
    Write(c / "whole" / "sub" / "kept.txt", "kept");

    HWALK hw = 0;
    ASSERT_EQ(DosWalkOpen("C:\\", {WALK_EAS_DIRS, 0}, hw), 0);
    WalkDir dir;
    std::size_t dirs = 0;
    // Takes results up to and including wide. If it never came, DosWalkNext would run out and the
    // ASSERT would end the test instead of looping on.
    do {
        ASSERT_EQ(DosWalkNext(hw, dir), 0);
        ++dirs;
    } while (dir.achPath != "C:\\wide");
    ASSERT_EQ(dir.entries.size(), 6000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the workers run ahead
    enum Change { Gone, Link, Shut };
    std::map<std::string, Change> changed;
    for (std::size_t i = 5500; i < 5506; ++i) {
        const std::string name = dir.entries[i].achName;
        // Two directories for each kind of change: 5500 % 3 is 1, a Link, 5501 gives Shut, 5502
        // gives Gone, and the next three repeat this.
        const Change how = static_cast<Change>(i % 3);
        changed["C:\\wide\\" + name] = how;
        if (how == Shut) {
            // Root would read the directory regardless of its mode, so it is left alone there and
            // expected to come back with NO_ERROR.
            if (!IsRoot()) fs::permissions(wide / name, fs::perms::none);
            continue;
        }
        fs::remove_all(wide / name);
        if (how == Link) fs::create_directory_symlink("/", wide / name);
    }
    std::map<std::string, APIRET> rcs;
    while (DosWalkNext(hw, dir) == 0) {
        ++dirs;
        rcs[dir.achPath] = dir.rc;
        if (dir.achPath == "C:\\whole\\sub") {
            ASSERT_EQ(dir.entries.size(), 1u);
            EXPECT_EQ(dir.entries[0].achName, "kept.txt");
        }
        if (changed.count(dir.achPath)) {
            if (dir.rc != NO_ERROR) continue;
            ASSERT_EQ(dir.entries.size(), 1u);  // never what a link leads to
            EXPECT_EQ(dir.entries[0].achName, "f.txt");
        } else if (dir.achPath.rfind("C:\\wide\\", 0) == 0) {
            EXPECT_EQ(dir.rc, NO_ERROR) << dir.achPath;
            EXPECT_EQ(dir.entries.size(), 1u) << dir.achPath;
        }
    }
    EXPECT_EQ(DosWalkClose(hw), 0);
    // The root, then wide with its 6000 subdirectories, then whole and whole\sub. A directory that
    // was removed, replaced or shut still gives its one result, with an error in it.
    EXPECT_EQ(dirs, 1 + 6001 + 2u);
    for (const auto& [path, how] : changed) {
        // A link put in place of a directory reports the same error as a directory that is gone,
        // since the walk must not follow it to the host's root.
        const APIRET want = how != Shut ? ERROR_PATH_NOT_FOUND : IsRoot() ? NO_ERROR : ERROR_ACCESS_DENIED;
        EXPECT_EQ(rcs[path], want) << path;
    }
    if (IsRoot()) {
        const std::string verdict = RerunAsNobody();
        if (verdict != "unavailable") {
            EXPECT_EQ(verdict, "");
        }
    }
}

TEST_F(WalkTest, StoppingMidWalkLeavesNoThreadOrDescriptor)
{
    MakeTree(c, 3000, 3);
    // Linux lists one entry per thread in task and one per open descriptor in fd. The descriptor
    // that reads fd is itself counted, equally in each count, so the differences stay right.
    auto count = [](const char* dir) { return CountIn(fs::path("/proc/self") / dir); };
    // A joined thread may be listed a moment longer.
    auto settled = [&](std::size_t want) {
        // Waits at most 100 times 10 ms, about a second. If the number never settles, the
        // comparison at the caller fails with the count that was left.
        for (int i = 0; i < 100 && count("task") != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return count("task");
    };
    const std::size_t threads = count("task"), fds = count("fd");
    for (std::uint16_t workers : {1, 0}) {
        HWALK hw = 0;
        ASSERT_EQ(DosWalkOpen("C:\\", {WALK_EAS_ALL, workers}, hw), 0);
        WalkDir dir;
        // Twenty results out of 3000, so the close comes with most of the tree still undelivered.
        for (int i = 0; i < 20; ++i) ASSERT_EQ(DosWalkNext(hw, dir), 0);
        EXPECT_GT(count("task"), threads);
        EXPECT_EQ(DosWalkClose(hw), 0);
        EXPECT_EQ(DosWalkNext(hw, dir), ERROR_INVALID_HANDLE);
        EXPECT_EQ(settled(threads), threads);
        // No waiting here, unlike for threads: descriptors must already be closed when
        // DosWalkClose returns.
        EXPECT_EQ(count("fd"), fds);
    }
    // Stopped before the first result.
    HWALK hw = 0;
    ASSERT_EQ(DosWalkOpen("C:\\", {}, hw), 0);
    EXPECT_EQ(DosWalkClose(hw), 0);
    EXPECT_EQ(settled(threads), threads);
    EXPECT_EQ(count("fd"), fds);
}

TEST_F(WalkTest, TwoThousandLevels)
{
    const fs::path top = c / "chain";
    fs::create_directories(top);
    struct Remove {
        fs::path p;
        ~Remove() { Run("rm -rf " + Quote(p.string())); }  // deeper than one path may reach
    } remove{top};
    // Made one level at a time from inside, as no path may reach that deep.
    const fs::path cwd = fs::current_path();
    // The current directory belongs to the whole process, so it is put back before the walk
    // starts.
    fs::current_path(top);
    for (int i = 0; i < 2000; ++i) {
        fs::create_directory("level");
        fs::current_path("level");
    }
    std::ofstream("f") << "xy";
    fs::current_path(cwd);

    std::vector<WalkDir> all = WalkAll("C:\\chain", {WALK_EAS_DIRS, 0});
    ASSERT_EQ(all.size(), 2001u);
    std::string path = "C:\\chain";
    for (std::uint32_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i].level, i);
        ASSERT_EQ(all[i].rc, 0u) << i;
        ASSERT_EQ(all[i].achPath, path);
        // Six characters more per level, so the last path is 8 + 2000 * 6 = 12008 characters long,
        // well beyond the 4096 Linux takes in one path. The walk cannot have opened it by its full
        // name.
        path += "\\level";
    }
    ASSERT_EQ(all.back().entries.size(), 1u);
    EXPECT_EQ(all.back().entries[0].cbFile, 2u);
    TreeUsage usage;
    ASSERT_EQ(DosQTreeUsage("C:\\chain", usage, 4), 0);
    EXPECT_EQ(usage.cDirs, 2001u);
    EXPECT_EQ(usage.cbFiles, 2u);

    // Stopped halfway down: the nodes of the chain are freed without recursion.
    HWALK hw = 0;
    ASSERT_EQ(DosWalkOpen("C:\\chain", {}, hw), 0);
    WalkDir dir;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(DosWalkNext(hw, dir), 0);
    EXPECT_EQ(DosWalkClose(hw), 0);
}

TEST_F(WalkTest, HundredThousandSubdirectories)
{
    const fs::path wide = c / "wide";
    fs::create_directories(wide);
    // %g prints six significant digits, so 100000 still comes out whole. One digit more would be
    // written as 1e+06 and spoil the names.
    ASSERT_EQ(std::system(("cd " + Quote(wide.string()) + " && seq -f 'n%g' 100000 | xargs mkdir").c_str()), 0);
    Write(wide / "n70000" / "f", "seventy");
    HWALK hw = 0;
    ASSERT_EQ(DosWalkOpen("C:\\wide", {WALK_EAS_DIRS, 0}, hw), 0);
    WalkDir dir;
    ASSERT_EQ(DosWalkNext(hw, dir), 0);
    ASSERT_EQ(dir.entries.size(), 100000u);
    // Copied out because dir is overwritten by each further DosWalkNext.
    std::vector<std::string> names;
    for (const WalkEntry& e : dir.entries) names.push_back(e.achName);
    std::uint32_t results = 1, lastEntry = 0, maxDir = 0;
    bool inOrder = true, seventy = false;
    while (DosWalkNext(hw, dir) == 0) {
        // Gathered into one flag to avoid 100000 separate checks. The second result is the first
        // subdirectory and may have iEntry 0, equal to the starting value of lastEntry, so it is
        // exempt from the comparison.
        ++results;
        inOrder = inOrder && dir.iParent == 0 && (results == 2 || dir.iEntry > lastEntry) &&
                  dir.achPath == "C:\\wide\\" + names[dir.iEntry];
        lastEntry = dir.iEntry;
        maxDir = std::max(maxDir, dir.iDir);
        if (dir.achPath == "C:\\wide\\n70000") seventy = dir.entries.size() == 1;
    }
    EXPECT_EQ(DosWalkClose(hw), 0);
    EXPECT_EQ(results, 100001u);
    EXPECT_EQ(maxDir, 100000u);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(seventy);
}

TEST_F(WalkTest, MangledNamesAreReachableAndKeepTheirHostNames)
{
    const std::string report = "\xE5\xA0\xB1\xE5\x91\x8A.pdf";  // 報告.pdf
    const std::string folder = "\xE6\x97\xA5\xE6\x9C\xAC";      // 日本
    Write(c / folder / report, "report");
    Write(c / folder / "a|b" / "inner.txt", "inner");
    Write(c / "NUL", "device name");
    // Two hundred directories with one such name each, so that the eight workers have names to
    // convert at the same time.
    for (int i = 0; i < 200; ++i) Write(c / ("x" + std::to_string(i)) / ("\xD0\xB6" + std::to_string(i)), "a");  // ж

    const std::vector<WalkDir> all = WalkAll("C:\\", {WALK_EAS_NONE, 8});
    std::size_t mangled = 0;
    for (const WalkDir& w : all) {
        std::vector<std::string> listed;
        for (const std::string& n : List((w.achPath.back() == '\\' ? w.achPath : w.achPath + "\\") + "*"))
            if (n != "." && n != "..") listed.push_back(n);
        std::vector<std::string> walked;
        for (const WalkEntry& e : w.entries) {
            walked.push_back(e.achName);
            if (e.achName.find('~') != std::string::npos) ++mangled;
        }
        // Vectors and not sets, so the walk must give the same mangled names as the listing and in
        // the same order.
        EXPECT_EQ(walked, listed) << w.achPath;
        for (const WalkEntry& e : w.entries) {
            if (e.attrFile & FILE_DIRECTORY) continue;
            std::string content;
            // Opens each file by the name the walk showed, which proves that a mangled name leads
            // back to its host file.
            EXPECT_EQ(ReadAll((w.achPath.back() == '\\' ? w.achPath : w.achPath + "\\") + e.achName, content), 0)
                << e.achName;
        }
    }
    // The folder and the report, then a|b, then NUL, then the 200 files in the x directories.
    EXPECT_EQ(mangled, 2u + 1 + 1 + 200);
    EXPECT_EQ(all.size(), 1u + 2 + 200);

    // A file made under a mangled name the walk handed out gets the host name.
    std::string shown;
    for (const WalkDir& w : all) {
        for (const WalkEntry& e : w.entries)
            if (e.achName.size() > 4 && e.achName.substr(e.achName.size() - 4) == ".pdf") shown = e.achName;
    }
    ASSERT_FALSE(shown.empty());
    // The name was shown on C: and is used on D:, so the host name behind it must be found without
    // the directory it came from.
    ASSERT_EQ(WriteNew("D:\\" + shown, "copy"), 0);
    EXPECT_TRUE(fs::exists(d / report));
}

}  // namespace
