// Every key the file panel's menus and key bar name that has no command row yet (its
// work belongs to a subsystem that has not joined) leaves the screen as it was and the
// keyboard at the panel's command. The keys come from the tables themselves, so a
// subsystem that joins its rows takes its keys out of this test without an edit here.
#include "panel/commands_test_fixture.h"

#include <set>

#include "app/app.h"
#include "panel/commands.h"
#include "panel/menus.h"
#include "ui/menu.h"

namespace {

using namespace paneltest;

// The key a typed key becomes before dispatch (the translations of the pre-dispatch
// groups that change a key's code).
KeyCode Dispatched(KeyCode key)
{
    if (key == 'Z') return KEY_ALT_Z;
    if (key == 'N') return 'F';
    if (key == '+' || key == '-') return CMD_MARK_BY_MASK;
    return RemapKey(key);
}

bool HasRow(KeyCode key)
{
    for (const CommandTable& table : FilePanelCommandTables())
        for (const Command& c : table)
            if (c.code == key && CommandAllowed(c.when)) return true;
    return false;
}

// Keys the menus and the key bar name, as a user types them.
std::set<KeyCode> TypableKeys(const MenuModeTable& t)
{
    std::set<KeyCode> keys;
    for (std::size_t i = 0; i < t.rowCount; ++i)
        if (t.rows[i].key > 0 && !(t.rows[i].flags & MF_TITLE) && t.rows[i].key < CMD_EDITOR_NAME)
            keys.insert(t.rows[i].key);
    for (std::size_t i = 0; i < t.keyBarCount; ++i)
        if (t.keyBar[i].key > 0) keys.insert(t.keyBar[i].key);
    for (std::size_t i = 0; i < MenuHelpRowCount; ++i)
        if (!(MenuHelpRows[i].flags & MF_TITLE) && MenuHelpRows[i].key < CMD_EDITOR_NAME)
            keys.insert(MenuHelpRows[i].key);
    // F10 opens the menus; lower-case letters reach the panel as typed.
    keys.erase(KEY_F10);
    std::set<KeyCode> typed;
    for (KeyCode k : keys) typed.insert(k >= 'A' && k <= 'Z' ? static_cast<KeyCode>(k - 'A' + 'a') : k);
    return typed;
}

class UnboundKeys : public PanelProgram {};

TEST_F(UnboundKeys, LeaveTheScreenAsItWas)
{
    fs::create_directories(C() / "docs");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.log"}) WriteFile(C() / name, name);
    Start({});
    // One file marked and the cursor on a file, so that no key stops at its condition.
    Key(0, ScanDown);
    Key('t', 0x14);
    ASSERT_EQ(vterm::Text(2, 50, 6), "   3/6");
    auto screen = [] {
        std::string rows;
        for (int row = 1; row < 25; ++row) rows += vterm::Line(row) + "\n";
        return rows;
    };
    int tried = 0;
    for (KeyCode key : TypableKeys(FilePanelBars)) {
        const KeyCode upper = key >= 'a' && key <= 'z' ? static_cast<KeyCode>(key - 'a' + 'A') : key;
        if (HasRow(Dispatched(upper))) continue;
        SCOPED_TRACE(key);
        ++tried;
        const std::string before = screen();
        if (key >= 256) Key(0, static_cast<std::uint8_t>(key - 256));
        else Key(static_cast<std::uint8_t>(key), 0);
        // The sentinel: Down and Up move the bar away and back; once it is back, the
        // key before them has been handled.
        Key(0, ScanDown);
        ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 50, 6) == "   4/6"; })) << vterm::Screen();
        Key(0, ScanUp);
        ASSERT_TRUE(WaitFor([] { return vterm::Text(2, 50, 6) == "   3/6"; })) << vterm::Screen();
        EXPECT_EQ(screen(), before);
    }
    // While subsystems are still to join, there are such keys.
    EXPECT_GT(tried, 0);
}

}  // namespace
