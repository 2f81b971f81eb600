// DosStartSession: where a new session goes on a Linux desktop or terminal (see
// dossession.h for the order). tmux, screen and the terminal emulator get the program
// and its arguments as separate words; where a directory has to be changed first, a
// constant shell script does it with the words as its positional parameters, so no
// shell ever parses a name. The multiplexers read some words themselves: tmux expands
// formats in the directory and the titles ("#(command)" would run a command), screen
// expands variables and backslash and caret escapes in every word of -X. Those words
// are escaped so that each arrives as given.
#include <atomic>
#include <cstdlib>

#include "os2/exec_internal.h"
#include "os2/os2host.h"

namespace {

using namespace os2exec;

enum class Place { Pm, Windowed, FullScreen };

// Changes to "$1" and runs the rest: cwd and the program words stay parameters.
constexpr const char* kChdirExec = "cd -- \"$1\" && shift && exec \"$@\"";
// Runs the words as they are (a single word for tmux would be a shell command).
constexpr const char* kExec = "exec \"$@\"";

std::atomic<std::uint16_t> g_sessions{0};

// A literal text inside a tmux format.
std::string TmuxLiteral(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '#')
            out.push_back('#');
    }
    return out;
}

// A literal word for screen -X.
std::string ScreenLiteral(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '$' || c == '^')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

bool HaveDisplay()
{
    return !EnvValue("DISPLAY").empty() || !EnvValue("WAYLAND_DISPLAY").empty();
}

bool ValidSessionType(std::uint16_t type)
{
    return type <= SSF_TYPE_VDM || type == SSF_TYPE_WINDOWEDVDM ||
           (type >= SSF_TYPE_SEAMLESSCOMMON && type <= SSF_TYPE_LAST);
}

std::string Title(const STARTDATA& sd, const Command& cmd)
{
    if (!sd.PgmTitle.empty())
        return HostText(sd.PgmTitle);
    const std::size_t slash = cmd.path.rfind('/');
    return slash == std::string::npos ? cmd.path : cmd.path.substr(slash + 1);
}

// The program and its arguments as the words a multiplexer runs.
std::vector<std::string> ProgramWords(const Command& cmd)
{
    std::vector<std::string> words{cmd.path};
    for (std::size_t i = 1; i < cmd.argv.size(); ++i)
        words.push_back(cmd.argv[i]);
    return words;
}

std::uint32_t ParseNumber(const std::string& text)
{
    std::uint32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
}

// A new tmux pane (windowed) or window (full screen). False when tmux could not be
// asked or refused; the caller then tries the next place.
bool StartInTmux(Place place, const STARTDATA& sd, const Command& cmd, const std::string& cwd, PID& pid)
{
    const std::string pane = EnvValue("TMUX_PANE");
    const std::string title = Title(sd, cmd);
    std::vector<std::string> words = ProgramWords(cmd);
    if (words.size() < 2)
        words = {"/bin/sh", "-c", kExec, "sh", cmd.path};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool window = place == Place::FullScreen || attempt == 1;
        std::vector<std::string> argv{"tmux", window ? "new-window" : "split-window", "-P", "-F",
                                      "#{pane_id} #{pane_pid}", "-c", TmuxLiteral(cwd)};
        if (sd.FgBg == SSF_FGBG_BACK)
            argv.push_back("-d");
        if (window)
            argv.insert(argv.end(), {"-n", TmuxLiteral(title)});
        // A pane splits this program's; a new window goes right after this one (tmux
        // takes a window, not a pane, as its place: the current one, found through
        // TMUX_PANE).
        if (window)
            argv.push_back("-a");
        else if (!pane.empty())
            argv.insert(argv.end(), {"-t", pane});
        for (const std::string& e : sd.Environment)
            argv.insert(argv.end(), {"-e", e});
        argv.push_back("--");
        argv.insert(argv.end(), words.begin(), words.end());
        std::string out;
        int status = -1;
        if (RunTool(argv, out, status) != NO_ERROR)
            return false;
        if (status != 0)
            continue;  // a pane too small to split: a window instead
        const std::size_t blank = out.find(' ');
        const std::string id = out.substr(0, blank);
        pid = blank == std::string::npos ? 0 : ParseNumber(out.substr(blank + 1));
        if (!window && !id.empty()) {
            std::string ignored;
            RunTool({"tmux", "select-pane", "-t", id, "-T", TmuxLiteral(title)}, ignored, status);
        }
        return true;
    }
    return false;
}

bool StartInScreen(const STARTDATA& sd, const Command& cmd, const std::string& cwd)
{
    std::vector<std::string> argv{"screen", "-X", "screen", "-t", Title(sd, cmd), "/bin/sh", "-c", kChdirExec, "sh", cwd};
    for (const std::string& w : ProgramWords(cmd))
        argv.push_back(w);
    for (std::size_t i = 3; i < argv.size(); ++i)
        argv[i] = ScreenLiteral(argv[i]);
    std::string out;
    int status = -1;
    return RunTool(argv, out, status) == NO_ERROR && status == 0;
}

APIRET StartInTerminalEmulator(const STARTDATA& sd, const Command& cmd, const std::string& terminal,
                               const std::string& cwd, PID& pid)
{
    Command term;
    term.path = terminal;
    term.argv = {"x-terminal-emulator", "-T", Title(sd, cmd), "-e"};
    const std::vector<std::string> words = ProgramWords(cmd);
    term.argv.insert(term.argv.end(), words.begin(), words.end());
    pid_t started = 0;
    const APIRET rc = StartDetached(term, sd.Environment.empty() ? nullptr : &sd.Environment, cwd, started);
    pid = static_cast<PID>(started);
    return rc;
}

}  // namespace

APIRET DosStartSession(const STARTDATA& sd, std::uint16_t& sessionId, PID& processId)
{
    sessionId = 0;
    processId = 0;
    if (sd.TraceOpt != SSF_TRACEOPT_NONE)
        return ERROR_NOT_SUPPORTED;
    if (sd.Related > SSF_RELATED_CHILD || sd.FgBg > SSF_FGBG_BACK || sd.InheritOpt > SSF_INHERTOPT_PARENT)
        return ERROR_INVALID_PARAMETER;
    if (!ValidSessionType(sd.SessionType))
        return ERROR_SMG_INVALID_PROGRAM_TYPE;

    Command cmd;
    if (const APIRET rc = BuildCommand(sd.PgmName.empty() ? std::string("CMD.EXE") : sd.PgmName, sd.PgmInputs, cmd))
        return rc;
    Place place = Place::Windowed;
    if (sd.SessionType == SSF_TYPE_PM || sd.SessionType == SSF_TYPE_DEFAULT) {
        std::uint16_t type = 0;
        if (const APIRET rc = AppTypeOfCommand(cmd, type))
            return rc;
        if (type == FAPPTYP_WINDOWAPI)
            place = Place::Pm;
        else if (sd.SessionType == SSF_TYPE_PM)
            return ERROR_SMG_INVALID_PROGRAM_TYPE;
    } else if (sd.SessionType == SSF_TYPE_FULLSCREEN || sd.SessionType == SSF_TYPE_VDM) {
        place = Place::FullScreen;
    }

    const std::vector<std::string>* env = sd.Environment.empty() ? nullptr : &sd.Environment;
    const std::string cwd = Os2CurrentHostDirectory();
    if (place == Place::Pm) {
        if (!HaveDisplay())
            return ERROR_SMG_INVALID_PROGRAM_TYPE;
        pid_t pid = 0;
        if (const APIRET rc = StartDetached(cmd, env, cwd, pid))
            return rc;
        sessionId = ++g_sessions;
        processId = static_cast<PID>(pid);
        return NO_ERROR;
    }

    if (const APIRET rc = CheckRunnable(cmd.path))
        return rc;
    if (!EnvValue("TMUX").empty() && StartInTmux(place, sd, cmd, cwd, processId)) {
        sessionId = ++g_sessions;
        return NO_ERROR;
    }
    if (!EnvValue("STY").empty() && StartInScreen(sd, cmd, cwd)) {
        sessionId = ++g_sessions;
        return NO_ERROR;
    }
    std::string terminal;
    if (place == Place::Windowed && HaveDisplay() && FindHostProgram("x-terminal-emulator", terminal) == NO_ERROR) {
        if (const APIRET rc = StartInTerminalEmulator(sd, cmd, terminal, cwd, processId))
            return rc;
        sessionId = ++g_sessions;
        return NO_ERROR;
    }
    RESULTCODES result;
    if (const APIRET rc = RunInOwnScreen(cmd, env, cwd, result))
        return rc;
    sessionId = ++g_sessions;
    return NO_ERROR;
}
