/*
 * Checks how panel entries are ordered and marked, using lists built in memory instead of a
 * directory. Small helpers make the entries and sort orders; single pairs go to CompareEntries
 * first, then whole arrays to SortEntries, whose results are checked against fixed lists and
 * against CompareEntries itself. The last tests set, toggle and clear marks. Arrays are filled
 * from slot 1, and a ".." entry stands there when a list has one. Most tests pass their order
 * explicitly, but CompareEntries without an order reads the program-wide SortMode and
 * SortDirection, so the test that sets them resets the mode at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "panel/entries.h"
#include "panel/sort.h"

namespace {

// Nothing else fills nameLength for an entry built by hand, so it is set here to the name's length
// in bytes.
FileEntry File(const std::string& name, std::uint64_t size = 0, std::uint16_t attr = FILE_ARCHIVED,
               std::uint64_t eaSize = 0)
{
    FileEntry e;
    e.name = name;
    e.nameLength = static_cast<std::uint16_t>(name.size());
    e.size = size;
    e.attr = attr;
    e.eaSize = eaSize;
    return e;
}

// Carries the directory bit alone, without the archive bit that File sets by default; the
// attribute cases depend on that.
FileEntry Dir(const std::string& name) { return File(name, 0, FILE_DIRECTORY); }

// Direction -1 is descending and +1 ascending. Date kinds 1, 2 and 3 stand for written, accessed
// and created, the same numbers that Dated takes.
SortOrder Order(int mode, int direction = -1, int dateKind = 1, bool hidePaths = false)
{
    return SortOrder{mode, direction, dateKind, hidePaths};
}

// Reduces a result to -1, 0 or 1, so that the table depends on the sign of CompareEntries and not
// on its magnitude.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

struct CompareCase {
    const char* what;
    FileEntry a;
    FileEntry b;
    SortOrder order;
    int expected;  // sign of CompareEntries(a, b)
};

// Fills only the stamp chosen by which and leaves the other two at their defaults. The case "other
// kind not looked at" needs this: it sets created, sorts by written, and so compares two equal
// default stamps.
FileEntry Dated(const std::string& name, FDATE date, FTIME time, int which)
{
    FileEntry e = File(name);
    FileDateTime stamp{date, time};
    (which == 1 ? e.written : which == 2 ? e.accessed : e.created) = stamp;
    return e;
}

TEST(CompareEntries, TableOfCases)
{
    // The arguments are day, month and year, so these are 1 and 2 June 2020.
    const FDATE day1 = PackDate(1, 6, 2020);
    const FDATE day2 = PackDate(2, 6, 2020);
    const FTIME noon = PackTime(12, 0, 0);
    // Some figures are chosen to expose one mistake. In "sizes beyond 32 bits", 1 << 33 and (1 <<
    // 32) + 1 would shrink to 0 and 1 if cut to 32 bits, which turns the result round. With equal
    // sizes, AB and ABC tie because only the shared length of the names counts. X.TAR.GZ sorts by
    // GZ, which comes before H. A read-only entry has attribute value 1, and a plain one with EAs
    // has 0 + 1 = 1, so they are equal.
    const CompareCase cases[] = {
        // Name: directories first, case-insensitive, direction ignored
        {"dir before file", Dir("ZZZ"), File("AAA"), Order(SortByName), -1},
        {"file after dir", File("AAA"), Dir("ZZZ"), Order(SortByName), 1},
        {"two dirs by name", Dir("B"), Dir("a"), Order(SortByName), 1},
        {"underscore before letters", File("_X"), File("AB"), Order(SortByName), -1},
        {"digits before underscore", File("9"), File("_"), Order(SortByName), -1},
        {"ab equals AB", File("ab"), File("AB"), Order(SortByName), 0},
        {"prefix first", File("AB"), File("ABC"), Order(SortByName), -1},
        {"direction ignored", File("A"), File("Z"), Order(SortByName, +1), -1},
        {"name direction -1", File("A"), File("Z"), Order(SortByName, -1), -1},
        {"umlaut by byte value", File("\x84"), File("Z"), Order(SortByName), 1},
        {"paths compare whole", File("C:\\B\\A"), File("C:\\A\\Z"), Order(SortByName, -1, 1, false), 1},
        {"hidden paths from last backslash", File("C:\\B\\A"), File("C:\\A\\Z"), Order(SortByName, -1, 1, true), -1},
        {"hidden paths, name without one", File("B"), File("C:\\A\\Z"), Order(SortByName, -1, 1, true), 1},
        // Size
        {"larger first descending", File("A", 100), File("B", 5), Order(SortBySize, -1), -1},
        {"smaller first ascending", File("A", 100), File("B", 5), Order(SortBySize, +1), 1},
        {"dir (0) first ascending", Dir("D"), File("B", 5), Order(SortBySize, +1), -1},
        {"sizes beyond 32 bits", File("A", 1ull << 33), File("B", (1ull << 32) + 1), Order(SortBySize, +1), 1},
        {"equal size, AB and ABC equal", File("AB", 7), File("ABC", 7), Order(SortBySize), 0},
        {"equal size, ABC and AB equal too", File("ABC", 7), File("AB", 7), Order(SortBySize), 0},
        {"equal size by name", File("B", 7), File("a", 7), Order(SortBySize), 1},
        // Date
        {"older first ascending", Dated("A", day1, noon, 1), Dated("B", day2, 0, 1), Order(SortByDate, +1), -1},
        {"newer first descending", Dated("A", day1, noon, 1), Dated("B", day2, 0, 1), Order(SortByDate, -1), 1},
        {"time decides within a day", Dated("A", day1, noon, 1), Dated("B", day1, noon + 1, 1), Order(SortByDate, +1), -1},
        {"year before month", Dated("A", PackDate(31, 12, 2019), 0, 1), Dated("B", PackDate(1, 1, 2020), 0, 1), Order(SortByDate, +1), -1},
        {"equal times equal", Dated("Z", day1, noon, 1), Dated("A", day1, noon, 1), Order(SortByDate, +1), 0},
        {"accessed date kind", Dated("A", day2, 0, 2), Dated("B", day1, 0, 2), Order(SortByDate, +1, 2), 1},
        {"created date kind", Dated("A", day2, 0, 3), Dated("B", day1, 0, 3), Order(SortByDate, +1, 3), 1},
        {"other kind not looked at", Dated("A", day2, 0, 3), Dated("B", day1, 0, 3), Order(SortByDate, +1, 1), 0},
        // Extension, direction ignored
        {"no extension first", File("B"), File("C.BAT"), Order(SortByExtension), -1},
        {"BAT before TXT", File("C.BAT"), File("A.TXT"), Order(SortByExtension), -1},
        {"TXT after BAT, ascending too", File("A.TXT"), File("C.BAT"), Order(SortByExtension, +1), 1},
        {"last dot counts", File("X.TAR.GZ"), File("A.H"), Order(SortByExtension), -1},
        {"same extension by name", File("B.TXT"), File("a.txt"), Order(SortByExtension), 1},
        {"neither has one", File("B"), File("A"), Order(SortByExtension), 1},
        {"dot in a path's directory", File("C:\\X.Z\\B"), File("C:\\Y\\A.A"), Order(SortByExtension), -1},
        // Attribute: attr plus 1 when the entry has EAs
        {"read-only equals plain with EAs", File("A", 0, FILE_READONLY), File("B", 0, 0, 40), Order(SortByAttribute, +1), 0},
        {"hidden after read-only", File("A", 0, FILE_HIDDEN), File("B", 0, FILE_READONLY), Order(SortByAttribute, +1), 1},
        {"directory after hidden", Dir("A"), File("B", 0, FILE_HIDDEN), Order(SortByAttribute, +1), 1},
        {"archive after directory", File("A", 0, FILE_ARCHIVED), Dir("B"), Order(SortByAttribute, +1), 1},
        {"descending reverses", File("A", 0, FILE_ARCHIVED), Dir("B"), Order(SortByAttribute, -1), -1},
    };
    for (const CompareCase& c : cases) {
        // EXPECT lets the remaining cases run after a failure, and c.what names the one that
        // failed.
        EXPECT_EQ(Sign(CompareEntries(c.a, c.b, c.order)), c.expected) << c.what;
    }
}

TEST(CompareEntries, UsesTheProgramSwitches)
{
    SortMode = SortBySize;
    SortDirection = +1;
    EXPECT_LT(CompareEntries(File("A", 1), File("B", 2)), 0);
    SortDirection = -1;
    EXPECT_GT(CompareEntries(File("A", 1), File("B", 2)), 0);
    // The mode is shared by the whole program, so it is not left on SortBySize for whatever runs
    // next.
    SortMode = SortNotChosen;
}

// Puts the list into slots 1 to list.size(), so a list may hold at most MaxEntries entries. The
// names of the slots behind it stay cleared.
std::unique_ptr<EntryArray> MakeArray(const std::vector<FileEntry>& list)
{
    auto entries = std::make_unique<EntryArray>();
    ClearEntryNames(*entries);
    int i = 0;
    for (const FileEntry& e : list) {
        (*entries)[++i] = e;
    }
    return entries;
}

// Keeps the array's order, since that order is what the tests check.
std::vector<std::string> Names(const EntryArray& entries, int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        names.push_back(EntryName(entries[i]));
    }
    return names;
}

TEST(SortEntries, NameOrderKeepsTheParentEntryFirst)
{
    // Behind the fixed ".." come the directories and then the files, both without regard to case:
    // alpha before Zeta, and _x before AB because the underscore sorts before letters.
    auto entries = MakeArray({Dir(".."), File("b.txt"), Dir("Zeta"), File("_x"), Dir("alpha"), File("AB")});
    SortEntries(*entries, 6, Order(SortByName));
    EXPECT_EQ(Names(*entries, 6), (std::vector<std::string>{"..", "alpha", "Zeta", "_x", "AB", "b.txt"}));
}

TEST(SortEntries, SortsFromTheFirstEntryWithoutAParent)
{
    // Slot 1 holds an ordinary file here, so it must take part in the sort.
    auto entries = MakeArray({File("b"), File("a")});
    SortEntries(*entries, 2, Order(SortByName));
    EXPECT_EQ(Names(*entries, 2), (std::vector<std::string>{"a", "b"}));
    // A single entry, and none, are left alone.
    SortEntries(*entries, 1, Order(SortByName));
    SortEntries(*entries, 0, Order(SortByName));
    EXPECT_EQ(Names(*entries, 2), (std::vector<std::string>{"a", "b"}));
}

TEST(SortEntries, SizeDescendingThenAscending)
{
    // Both directories have size 0, yet only D moves from last to first when the direction
    // changes; ".." stays in slot 1.
    auto entries = MakeArray({Dir(".."), File("S", 5), Dir("D"), File("L", 5000000000ull), File("M", 70)});
    SortEntries(*entries, 5, Order(SortBySize, -1));
    EXPECT_EQ(Names(*entries, 5), (std::vector<std::string>{"..", "L", "M", "S", "D"}));
    SortEntries(*entries, 5, Order(SortBySize, +1));
    EXPECT_EQ(Names(*entries, 5), (std::vector<std::string>{"..", "D", "S", "M", "L"}));
}

TEST(SortEntries, ExtensionOrder)
{
    // A and B have no extension and lead in name order; then come BAT, GZ and TXT.
    auto entries = MakeArray({File("A.TXT"), File("C.BAT"), File("B"), File("X.TAR.GZ"), File("A")});
    SortEntries(*entries, 5, Order(SortByExtension));
    EXPECT_EQ(Names(*entries, 5), (std::vector<std::string>{"A", "B", "C.BAT", "X.TAR.GZ", "A.TXT"}));
}

// Whatever the mode and the names, the result is ordered by CompareEntries: no entry
// compares after its successor. Equal sizes and extensions with shared name prefixes
// exercise the tie-breaks that only look at prefixes.
TEST(SortEntries, EveryModeGivesAnOrderCompareEntriesAccepts)
{
    // The fixed seed gives the same list on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    const std::vector<std::string> stems = {"AB", "ABC", "ABD", "ab", "A", "B", "_X", "z9", "AB.TXT",
                                            "ABC.TXT", "a.b.c", "READ.ME", "\x84" "X", "Q.BAT"};
    std::vector<FileEntry> list;
    for (int i = 0; i < MaxEntries; ++i) {
        std::string name = stems[random() % stems.size()];
        if (random() % 3 != 0) {
            name += std::to_string(random() % 50);
        }
        FileEntry e = (random() % 7 == 0) ? Dir(name) : File(name, random() % 4);
        // Adds a value from 0 to 7, which touches only the three lowest attribute bits and leaves
        // the directory and archive bits as they were.
        e.attr = static_cast<std::uint16_t>(e.attr | (random() % 8));
        e.eaSize = random() % 3 == 0 ? 30 : 0;
        // Three days and four times make only 12 different stamps, so many entries tie on the
        // date.
        e.written = {static_cast<FDATE>(PackDate(1 + random() % 3, 1, 2020)), static_cast<FTIME>(random() % 4)};
        list.push_back(e);
    }
    // Counts through the modes, so their values must be consecutive from SortByName to
    // SortByAttribute.
    for (int mode = SortByName; mode <= SortByAttribute; ++mode) {
        for (int direction : {-1, +1}) {
            // A fresh copy of the unsorted list for each run, so that no run starts from the order
            // another one left.
            auto entries = MakeArray(list);
            const SortOrder order = Order(mode, direction);
            SortEntries(*entries, MaxEntries, order);
            for (int i = 1; i < MaxEntries; ++i) {
                // Zero is allowed, because entries may tie. Neighbours in order do not prove that
                // distant pairs are: with equal sizes, AB ties with both ABC and ABD, while those
                // two differ from each other.
                ASSERT_LE(CompareEntries((*entries)[i], (*entries)[i + 1], order), 0)
                    << "mode " << mode << " direction " << direction << " at " << i;
            }
            // An array filled with copies of one entry would pass the order check too. Comparing
            // the sorted names before and after shows that each name is still there as often as
            // before.
            std::vector<std::string> before;
            for (const FileEntry& e : list) before.push_back(*e.name);
            std::vector<std::string> after = Names(*entries, MaxEntries);
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(before, after) << "entries lost or doubled";
        }
    }
}

TEST(Marks, SetMarkModesAndTheDotEntries)
{
    auto entries = MakeArray({Dir(".."), File("A"), File("B")});
    // The arguments are the entry's index, the number of entries and the mode; a result of 1 means
    // refused and 0 means done. The ".." entry is refused.
    EXPECT_EQ(SetMark(*entries, 1, 3, 1), 1);
    EXPECT_EQ((*entries)[1].marked, 0);
    // With a count of 0 even a filled slot lies outside the list, so its mark stays as it was.
    EXPECT_EQ(SetMark(*entries, 2, 0, 1), 1);
    EXPECT_EQ((*entries)[2].marked, 0);
    EXPECT_EQ(SetMark(*entries, 2, 3, 1), 0);
    EXPECT_EQ((*entries)[2].marked, 1);
    // Mode 1 sets, mode 0 clears and mode 2 toggles: entry 2 goes from 1 to 0 here and back to 1
    // with the next call.
    EXPECT_EQ(SetMark(*entries, 2, 3, 2), 0);
    EXPECT_EQ((*entries)[2].marked, 0);
    EXPECT_EQ(SetMark(*entries, 2, 3, 2), 0);
    EXPECT_EQ((*entries)[2].marked, 1);
    (*entries)[3].marked = 5;  // any non-zero value counts as marked
    EXPECT_EQ(SetMark(*entries, 3, 3, 2), 0);
    EXPECT_EQ((*entries)[3].marked, 0);
    EXPECT_EQ(SetMark(*entries, 2, 3, 0), 0);
    EXPECT_EQ((*entries)[2].marked, 0);
    // beyond the list
    EXPECT_EQ(SetMark(*entries, 4, 3, 1), 1);
    // Slot 0 is refused as well; valid indices run from 1 to the count.
    EXPECT_EQ(SetMark(*entries, 0, 3, 1), 1);
}

TEST(Marks, ByMaskAllFilesAndUnmark)
{
    auto entries = MakeArray({Dir(".."), File("A.TXT"), File("B.TXT"), File("C.DOC"), Dir("D.TXT"),
                              File("X:\\SUB\\E.TXT"), File("X:\\F.TXT\\G")});
    MarkMatching(*entries, 7, "*.TXT", 1);
    EXPECT_EQ((*entries)[1].marked, 0);
    EXPECT_EQ((*entries)[2].marked, 1);
    EXPECT_EQ((*entries)[3].marked, 1);
    EXPECT_EQ((*entries)[4].marked, 0);
    EXPECT_EQ((*entries)[5].marked, 1);  // directories match too
    EXPECT_EQ((*entries)[6].marked, 1);  // a path's last component
    // Only the last component G is matched, so the .TXT in the directory part does not count.
    EXPECT_EQ((*entries)[7].marked, 0);
    // Entries 2, 3, 5 and 6.
    EXPECT_EQ(CountMarked(*entries, 7), 4);

    // A mark value of 0 makes the same call clear the matching entries.
    MarkMatching(*entries, 7, "*", 0);
    EXPECT_EQ(CountMarked(*entries, 7), 0);
    MarkMatching(*entries, 7, "*", 1);
    EXPECT_EQ((*entries)[1].marked, 0) << "\"..\" is never marked";

    // The "*" above marked the directory D.TXT too. Clearing everything first means the marks
    // counted below come from MarkAllFiles alone.
    UnmarkAll(*entries, 7);
    EXPECT_EQ(CountMarked(*entries, 7), 0);
    MarkAllFiles(*entries, 7);
    // The files in slots 2, 3, 4, 6 and 7; unlike a mask, this call passes over directories.
    EXPECT_EQ(CountMarked(*entries, 7), 5);
    EXPECT_EQ((*entries)[1].marked, 0);
    EXPECT_EQ((*entries)[5].marked, 0);
}

}  // namespace
