/*
 * Holds the globals that several parts of the program use and looks up environment entries;
 * ResetShared puts the globals into their start-up state, taking the command processor through
 * GetEnvValue.
 */
#include "base/shared.h"

#include <vector>

#include "os2/dosfile.h"
#include "os2/dosproc.h"

std::string ProgramTitle;
std::string CommandShell;
std::string TextSearchText;
bool IgnoreCase = true;
std::string PrintFileName;

std::uint16_t CurrentDrive()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    DosQCurDisk(drive, map);
    return drive;
}

int GetEnvValue(const std::string& name, std::string& value)
{
    std::vector<std::string> env;
    if (DosGetEnv(env) != NO_ERROR)
        return -1;
    // With "=" in the prefix, a search for "PATH" passes over "PATHEXT=..."; the first match wins,
    // and value stays untouched when there is none.
    const std::string prefix = name + "=";
    for (const std::string& entry : env) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            value = entry.substr(prefix.size());
            return 0;
        }
    }
    return -1;
}

void ResetShared()
{
    ProgramTitle = std::string(ShortTitle) + "  " + "4.0 ";
    // An empty COMSPEC names no program: it counts as missing.
    if (GetEnvValue("COMSPEC", CommandShell) != 0 || CommandShell.empty())
        CommandShell = "CMD.EXE";
    TextSearchText.clear();
    IgnoreCase = true;
    PrintFileName.clear();
}
