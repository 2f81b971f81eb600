// The program commands of the file panel.
#include "programs/commands.h"

#include "base/format.h"
#include "base/shared.h"
#include "panel/entries.h"
#include "programs/editor.h"
#include "programs/exec.h"

namespace {

std::string CursorName()
{
    const FileEntry* entry = CursorEntry(ActivePanelState());
    return entry ? EntryName(*entry) : std::string();
}

// A program that ran in this screen may have changed the directory's files.
void AfterRun(bool waited)
{
    if (waited) {
        RememberCursor = true;
        RereadKeepingMarks();
    }
}

// Return on a file; the panel's own row takes directories.
void CmdExecuteFile()
{
    bool waited = false;
    ExecuteDialog(CursorName(), 0, &waited);
    AfterRun(waited);
}

void CmdExecuteWithArgument()
{
    bool waited = false;
    ExecuteDialog(CursorName(), 1, &waited);
    AfterRun(waited);
}

void CmdExecuteAny()
{
    bool waited = false;
    ExecuteDialog("", 0, &waited);
    AfterRun(waited);
}

void CmdShell()
{
    RunShell();
    RememberCursor = true;
    RereadKeepingMarks();
}

// F4: the panel's path, or with File Find results the directory of the cursor entry.
void CmdJump()
{
    PanelState& p = ActivePanelState();
    std::string offer = p.path;
    if (p.findResults) {
        offer = CursorName();
        const std::size_t cut = offer.find_last_of("\\:");
        offer = cut == std::string::npos ? std::string() : offer.substr(0, cut + 1);
        if (offer.ends_with('\\'))
            offer.pop_back();
    }
    std::uint16_t drive = CurrentDrive();
    if (JumpToDirectory(offer, &drive) == 0) {
        RememberCursor = true;
        NeedRead = true;
    }
}

void CmdEdit()
{
    RememberCursor = true;
    const FileEntry* entry = CursorEntry(ActivePanelState());
    if (!entry)
        return;
    const bool directory = (entry->attr & FILE_DIRECTORY) != 0;
    bool waited = false;
    CallEditor(directory ? std::string() : EntryName(*entry), directory ? 0 : entry->size, &waited);
    AfterRun(waited);
}

constexpr Command Rows[] = {
    {KEY_ENTER, When::OnFile, CmdExecuteFile},
    {KEY_ALT_ENTER, When::Always, CmdExecuteWithArgument},
    {CMD_EXECUTE_ANY, When::Always, CmdExecuteAny},
    {'O', When::Always, CmdShell},
    {KEY_F4, When::Always, CmdJump},
    {'E', When::RealEntries, CmdEdit},
    {CMD_EDITOR_NAME, When::Always, SpecifyEditor},
};

}  // namespace

CommandTable ProgramCommands() { return Rows; }
