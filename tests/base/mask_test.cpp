#include <gtest/gtest.h>

#include "base/mask.h"

namespace {

struct MaskCase {
    const char* mask;
    const char* name;
    int match;
};

TEST(MatchMask, TableOfCases)
{
    const MaskCase cases[] = {
        // every name
        {"*", "README", 1},
        {"*.*", "README", 1},
        {"*", ".", 1},
        {"*", "..", 1},
        {"*.*", "..", 1},
        {"*.*", "A.TXT.BAK", 1},
        // "*" inside the mask
        {"A*C", "ABC", 1},
        {"A*C", "AC", 1},
        {"A*C", "ABXC", 1},
        {"A*C", "ABCD", 0},
        {"A*C", "ACBC", 1},
        {"*.TXT", "A.TXT", 1},
        {"*.TXT", "A.TXT.BAK", 0},
        {"*.TXT", ".TXT", 1},
        {"*.TXT", "TXT", 0},
        {"*B*", "ABC", 1},
        {"*X*", "ABC", 0},
        {"*?C", "ABC", 1},
        {"*?C", "C", 0},
        {"A*", "A", 1},
        {"A*", "ABC", 1},
        {"A*", "..", 0},
        {"A*", "BA", 0},
        {"*A*B*", "XAYBZ", 1},
        {"*A*B*", "XBYAZ", 0},
        {"*.*.*", "A.B.C", 1},
        {"*.*.*", "A.B", 0},
        // "?" needs exactly one character
        {"?X", "AX", 1},
        {"?X", "X", 0},
        {"A?C", "AC", 0},
        {"A?C", "ABC", 1},
        {"???", "AB", 0},
        {"???", "ABCD", 0},
        // plain names, case of the name does not matter, the mask's does
        {"README", "README", 1},
        {"README", "readme", 1},
        {"README", "READ", 0},
        {"READ", "README", 0},
        {"readme", "readme", 0},
        {"*.TXT", "a.txt", 1},
        // the umlauts: the name is upper-cased, the mask is not
        {"\x8E" "B", "\x84" "B", 1},
        {"\x84" "B", "\x8E" "B", 0},
        {"*\x99", "X\x94", 1},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MatchMask(c.name, c.mask), c.match) << "mask " << c.mask << " name " << c.name;
    }
}

}  // namespace
