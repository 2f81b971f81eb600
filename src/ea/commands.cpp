#include "ea/commands.h"

#include "ea/viewer.h"
#include "panel/entries.h"

namespace {

// The cursor entry as the panel holds it: a name in the current directory, or a full
// path in a list of File Find results.
const std::string* CursorName()
{
    const FileEntry* entry = CursorEntry(ActivePanelState());
    return entry && entry->name ? &*entry->name : nullptr;
}

bool IsFullPath(const std::string& name)
{
    return (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':');
}

void CmdShowEAs()
{
    const std::string* name = CursorName();
    if (!name) return;
    // The viewer's title names the drive and directory too.
    std::string path = *name;
    if (!IsFullPath(path)) {
        path = ActivePanelState().path;
        if (!path.empty() && path.back() != '\\') path += '\\';
        path += *name;
    }
    ShowEAs(path);
}

void CmdFileInfo()
{
    if (const std::string* name = CursorName()) ShowFileInfo(*name);
}

constexpr Command Rows[] = {
    {'X', When::RealEntries, CmdShowEAs},
    {KEY_ALT_Z, When::RealEntries, CmdFileInfo},
};

}  // namespace

CommandTable EaCommands() { return Rows; }
