// The command processor in the program's own screen.
#include <vector>

#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/dossession.h"
#include "os2/vio.h"
#include "programs/exec.h"
#include "ui/box.h"

namespace {

constexpr std::uint8_t ShellColour = 0x07;
constexpr std::uint8_t ShellHighlight = 0x0F;  // the shell colour, bright

// This program's environment with "KYP/2 " in front of the prompt: PROMPT as the OS/2
// command processor reads it, PS1 as the Linux shells do ("$ " is their own default).
std::vector<std::string> ShellEnvironment()
{
    std::vector<std::string> env;
    DosGetEnv(env);
    const std::string mark = std::string(ShortTitle) + " ";
    bool ps1 = false;
    for (std::string& e : env) {
        if (e.starts_with("PROMPT="))
            e.insert(7, mark);
        if (e.starts_with("PS1=")) {
            e.insert(4, mark);
            ps1 = true;
        }
    }
    if (!ps1)
        env.push_back(std::string("PS1=").append(mark).append("$ "));
    return env;
}

}  // namespace

void RunShell()
{
    SuspendWorkers();
    ScreenCopy screen;
    ClearScreen(ShellColour);
    const std::uint8_t old = SetAttr(ShellHighlight);
    PutStr("[ RETURN WITH EXIT ]", 3, 0);
    SetAttr(old);
    SetCursor(4, 0);
    ShowCursor(true);

    const std::vector<std::string> env = ShellEnvironment();
    // COMSPEC=/bin/bash is a host path: the shell runs from the drive that holds it.
    std::string shell = CommandShell;
    APIRET rc = NO_ERROR;
    if (shell.starts_with('/'))
        rc = DosHostPathToOs2(CommandShell, shell);
    SetKbdMode(false);
    if (rc == NO_ERROR) {
        // The shell runs on the terminal's own screen: the line that says how to come
        // back stands there above its prompt.
        VioFlush();
        VioShowUserScreen();
        VioWrtTTYUser("\r\n[ RETURN WITH EXIT ]\r\n");
        std::string failName;
        RESULTCODES result;
        rc = DosExecPgm(failName, EXEC_SYNC, "", &env, result, shell);
        VioEnterProgramScreen();
    }

    SetKbdMode(true);
    ShowCursor(false);
    ResumeWorkers();
    screen.Restore();
    if (rc != NO_ERROR)
        ErrorBox(static_cast<int>(rc), std::string("DosExecPgm( ").append(CommandShell).append(" )").c_str(), 0);
}
