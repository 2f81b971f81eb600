// The program list, the extension table, the session plan and StartProgram.
#include "programs/exec.h"

#include <vector>

#include "base/config.h"
#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/dossession.h"
#include "programs/editor.h"
#include "ui/box.h"
#include "ui/listtable.h"

std::array<std::string, PROGRAM_LIST_ENTRIES + 1> ProgramList;
std::string ExecParameters;
std::string ExecBefore;
std::string ExecAfter;
std::string LastArgProgram;
std::uint16_t ExecRelated = 1;

namespace {

std::string Upper(std::string text)
{
    UpperText(text);
    return text;
}

bool HasPathPart(const std::string& name)
{
    // A dot counts too, so "E.EXE" skips the search with added extensions and only a name like "E"
    // goes through it.
    return name.find_first_of(":.\\/") != std::string::npos;
}

// "/C" and the words of an argument text, each quoted for the shell.
std::string ShellWords(const std::string& program, const std::string& arguments)
{
    std::string text = "/C ";
    text += QuoteForShell(program);
    // The argument text is split first so that its own grouping quotes are gone before each word
    // is quoted for the shell.
    for (const std::string& word : SplitArguments(arguments))
        AppendArgument(text, QuoteForShell(word));
    return text;
}

// Finds a bare name as the layer will run it: as given, then with the extensions of
// programs and batch files. The found name (not its path) is returned, in the case
// typed, so that the layer's search finds the same file again.
APIRET SearchProgram(const std::string& name, std::string& found)
{
    for (const char* ext : {"", ".EXE", ".COM", ".CMD", ".BAT"}) {
        const std::string candidate = name + ext;
        std::uint16_t type = 0;
        const APIRET rc = DosQAppType(candidate, type);
        // Any other result, even an error, means a file was found. StartProgram queries the type
        // again and reports such an error to the user.
        if (rc != ERROR_FILE_NOT_FOUND && rc != ERROR_PATH_NOT_FOUND) {
            found = candidate;
            return NO_ERROR;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// A batch file as the command processor's script argument: a bare name is found in the
// current directory or along PATH, so that the shell gets its path.
std::string BatchPath(const std::string& name)
{
    // Unlike HasPathPart this ignores the dot, because a batch name such as "build.cmd" has one
    // and must still be searched for.
    if (name.find_first_of(":\\/") != std::string::npos)
        return name;
    std::string path;
    if (DosSearchPath(SEARCH_CUR_DIRECTORY | SEARCH_ENVIRONMENT, "PATH", name, path) == NO_ERROR)
        return path;
    return name;
}

// This program's environment for a session that inherits it. PWD and OLDPWD describe
// the directory this program started in, TMUX_PANE this program's pane: the new
// session gets its own.
std::vector<std::string> InheritedEnvironment()
{
    std::vector<std::string> env;
    DosGetEnv(env);
    std::erase_if(env, [](const std::string& e) {
        return e.starts_with("PWD=") || e.starts_with("OLDPWD=") || e.starts_with("TMUX_PANE=");
    });
    return env;
}

}  // namespace

void ResetPrograms()
{
    // The unused slot 0 is cleared as well; the three standard entries are then set in the places
    // the user sees first.
    for (std::string& entry : ProgramList)
        entry.clear();
    ProgramList[1] = "CMD.EXE";
    ProgramList[2] = "COMMAND.COM";
    ProgramList[3] = "WINOS2.COM";
    ExecParameters.clear();
    ExecBefore.clear();
    ExecAfter.clear();
    LastArgProgram.clear();
    ExecRelated = 1;
    ResetEditor();
}

std::string FileExtension(const std::string& fileName)
{
    const std::string_view name = LastComponent(fileName);
    const std::size_t slash = name.find_last_of('/');
    // A forward slash also ends a directory part here, so "lib.d/readme" has no extension, while
    // "a.tar.gz" gives "gz".
    const std::string_view part = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = part.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(part.substr(dot + 1));
}

bool FindAssociation(const std::string& fileName, Association& association)
{
    association = Association{};
    const std::string ext = FileExtension(fileName);
    if (ext.empty())
        return false;
    const std::string value = ConfigExtension(ext.c_str());
    std::string fields[3];
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // Only the first two commas separate fields, so the third keeps any further ones: "E.EXE,
        // /x ,a,b" gives "E.EXE", "/x" and "a,b". Missing fields stay empty.
        const std::size_t comma = i < 2 ? value.find(',', start) : std::string::npos;
        fields[i] = TrimBlanks(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The texts are handed over even when field 1 is empty and the result is false, so callers
    // must not take false to mean that before and after are empty.
    association = Association{fields[0], fields[1], fields[2]};
    return !association.program.empty();
}

SessionPlan PlanSession(const std::string& program, const std::string& arguments, std::uint16_t appType,
                        int choice)
{
    // The order of the tests matters. The window types share two bits, with FAPPTYP_WINDOWAPI
    // being both set (3), so it has to be compared as a whole before the single-bit tests, which
    // would also match it. Only SCREEN_FULL changes the plan; SCREEN_WINDOWED gives the same
    // result as SCREEN_DEFAULT.
    SessionPlan plan;
    plan.pgmName = program;
    plan.pgmInputs = arguments;
    const bool full = choice == SCREEN_FULL;
    if (appType & (FAPPTYP_WINDOWSPROT | FAPPTYP_WINDOWSPROT31)) {
        plan.pgmName = "WINOS2.COM";
        plan.pgmInputs = ShellWords(program, arguments);
        plan.sessionType = full ? SSF_TYPE_VDM : SSF_TYPE_SEAMLESSCOMMON;
        plan.rememberGiven = true;
    } else if ((appType & 3) == FAPPTYP_WINDOWAPI) {
        plan.sessionType = SSF_TYPE_DEFAULT;
        plan.rememberGiven = true;
    } else if (appType & FAPPTYP_NOTWINDOWCOMPAT) {
        plan.sessionType = SSF_TYPE_FULLSCREEN;
    } else if (appType & FAPPTYP_WINDOWCOMPAT) {
        plan.sessionType = full ? SSF_TYPE_FULLSCREEN : SSF_TYPE_WINDOWABLEVIO;
    } else {
        plan.sessionType = SSF_TYPE_DEFAULT;
    }
    // This comes after the chain because the DOS flag decides the session type regardless of the
    // window bits.
    if (appType & FAPPTYP_DOS)
        plan.sessionType = full ? SSF_TYPE_VDM : SSF_TYPE_WINDOWEDVDM;
    return plan;
}

int StartProgram(const std::string& program, const std::string& arguments, int choice, int related, bool* waited)
{
    if (waited)
        *waited = false;
    // The trimmed name is kept as typed for the error box, the session title and, where the plan
    // asks for it, the program list, while name and pgmName are rewritten on the way.
    const std::string given = TrimBlanks(program);
    std::string name = given;
    if (name.starts_with('/')) {
        std::string os2Path;
        if (const APIRET rc = DosHostPathToOs2(name, os2Path)) {
            ErrorBox(static_cast<int>(rc), (name + "|lies on no drive").c_str(), 0);
            return static_cast<int>(rc);
        }
        name = os2Path;
    }
    std::string pgmName = name;
    if (!HasPathPart(name)) {
        if (const APIRET rc = SearchProgram(name, pgmName)) {
            ErrorBox(static_cast<int>(rc), given.c_str(), 0);
            return static_cast<int>(rc);
        }
    }

    std::uint16_t appType = 0;
    std::string runName = pgmName;
    std::string inputs = arguments;
    const std::string ext = Upper(FileExtension(pgmName));
    if (ext == "CMD") {
        // The command processor runs the batch file as its script, with the arguments
        // as the script's words: no shell parses the name or the arguments.
        appType = FAPPTYP_WINDOWCOMPAT;
        // The batch file's name is quoted as one word, but arguments is already an argument text
        // and is appended as it stands; quoting it again would turn all its words into one.
        inputs = QuoteArgument(BatchPath(pgmName));
        if (!TrimBlanks(arguments).empty())
            AppendArgument(inputs, arguments);
        runName = "CMD.EXE";
    } else if (ext == "BAT") {
        appType = FAPPTYP_DOS;
    }
    // Both kinds of batch file have their type set above and skip this query, which is meant for
    // program files.
    if (appType == 0) {
        if (const APIRET rc = DosQAppType(runName, appType)) {
            ErrorBox(static_cast<int>(rc), given.c_str(), 0);
            return static_cast<int>(rc);
        }
    }
    const SessionPlan plan = PlanSession(runName, inputs, appType, choice);

    STARTDATA sd;
    // From here the plan only has to be copied into the start data; the window title carries the
    // name the user gave, so a failure can be shown with it.
    sd.Related = related ? SSF_RELATED_CHILD : SSF_RELATED_INDEPENDENT;
    sd.FgBg = SSF_FGBG_FORE;
    sd.TraceOpt = SSF_TRACEOPT_NONE;
    sd.PgmTitle = ShortTitle;
    sd.PgmTitle += "  : ";
    sd.PgmTitle += given;
    sd.PgmName = plan.pgmName;
    sd.PgmInputs = plan.pgmInputs;
    sd.InheritOpt = SSF_INHERTOPT_PARENT;
    sd.SessionType = plan.sessionType;
    sd.Environment = InheritedEnvironment();

    ShowCursor(true);
    // Where no multiplexer or display takes the session, it runs in this screen.
    SuspendWorkers();
    std::uint16_t session = 0;
    PID pid = 0;
    const APIRET rc = DosStartSession(sd, session, pid);
    // The workers, keyboard mode and cursor are put back before the result is looked at, so a
    // failed start leaves the screen usable too. Clearing the button states keeps a press from
    // before the session from acting afterwards.
    ResumeWorkers();
    SetKbdMode(true);
    ShowCursor(false);
    Button1Down = 0;
    Button2Down = 0;
    Button1Double = 0;
    if (rc != NO_ERROR) {
        ErrorBox(static_cast<int>(rc), sd.PgmTitle.c_str(), 0);
        return static_cast<int>(rc);
    }
    // A process id of 0 after a successful start marks a session that ran in this screen and is
    // over; otherwise it runs on its own.
    if (waited)
        *waited = pid == 0;
    // Only a successful start reaches the list. A ".CMD" file is entered as CMD.EXE, since that is
    // the plan's program, while Windows and PM programs are entered under the given name.
    RememberProgram(plan.rememberGiven ? given : plan.pgmName);
    return 0;
}

void AppendArgument(std::string& text, const std::string& word)
{
    if (word.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += word;
}

void RememberProgram(const std::string& name)
{
    if (name.empty())
        return;
    // The name is cut to the entry length before comparing, so an overlong name matches the
    // shortened entry it left earlier. A match keeps its place and is not moved to the top.
    const std::string wanted = Upper(name.substr(0, PROGRAM_TEXT));
    for (std::size_t i = 1; i <= PROGRAM_LIST_ENTRIES; ++i)
        if (!ProgramList[i].empty() && Upper(ProgramList[i]) == wanted)
            return;
    // Copying from the end down moves each entry before it is overwritten; when the list is full,
    // entry 24 drops out.
    for (std::size_t i = PROGRAM_LIST_ENTRIES; i > 1; --i)
        ProgramList[i] = ProgramList[i - 1];
    ProgramList[1] = name.substr(0, PROGRAM_TEXT);
}

int PickProgram(std::string& chosen)
{
    chosen.clear();
    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    desc->title = "Program List";
    desc->maxEntries = static_cast<std::int16_t>(PROGRAM_LIST_ENTRIES);
    for (std::size_t i = 1; i <= PROGRAM_LIST_ENTRIES; ++i)
        if (!ProgramList[i].empty())
            PickDescAddText(*desc, ProgramList[i]);
    const int item = PickList(*desc);
    // The result counts the lines shown, which can differ from the slot numbers because empty
    // entries are skipped. The text is therefore taken from the description, and before that is
    // freed.
    if (item >= 1 && item <= static_cast<int>(desc->texts.size()))
        chosen = desc->texts[static_cast<std::size_t>(item - 1)];
    PickDescFree(desc);
    return chosen.empty() ? 0 : 1;
}
