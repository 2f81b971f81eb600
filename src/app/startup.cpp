// Start-up and the orderly end of the program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/config.h"
#include "base/memory.h"
#include "base/pathlist.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/term.h"
#include "os2/vio.h"
#include "ui/box.h"
#include "ui/menu.h"

std::uint8_t* ScreenSaveBuffer = nullptr;

namespace {

// The user's screen and cursor as they were at start-up; written back by Shutdown.
std::uint8_t* UserScreen = nullptr;
std::uint16_t UserCursorRow = 0, UserCursorCol = 0;
VioCursorInfo UserCursorShape;
GInfoSeg* GlobalInfo = nullptr;
LInfoSeg* LocalInfo = nullptr;

bool DirectoryExists(const std::string& path)
{
    std::uint16_t attr = 0;
    return DosQFileMode(path, attr) == NO_ERROR && (attr & FILE_DIRECTORY) != 0;
}

// Users pass host paths: an argument starting with "/" is turned into the OS/2 path of
// the drive it lies on before the command-line rules see it. Returns the layer's code
// (3: on no drive); the argument stays as it was on an error.
APIRET HostArgument(std::vector<std::string>& args)
{
    if (args.empty() || args[0].empty() || args[0][0] != '/')
        return NO_ERROR;
    std::string os2;
    const APIRET rc = DosHostPathToOs2(args[0], os2);
    if (rc == NO_ERROR)
        args[0] = os2;
    return rc;
}

// Shows a start-up failure for three seconds, as the box of the failing step, and
// takes the box away again.
void ShowStartupError(const char* text)
{
    ScreenCopy screen;
    ShowMessage(text, AttrWindow, 0, 0);
    VioFlush();
    DosSleep(3000);
    screen.Restore();
}

}  // namespace

void ExitListHandler(std::uint16_t)
{
    VioSetCurType(UserCursorShape);
    SetAttr(ColorTable.lightGrey);
    DosError(1);
    DosExitList(EXLST_EXIT, nullptr);
}

void Shutdown()
{
    ShowCursor(false);
    StopWorkers();
    DosSleep(150);
    ShowMessage("Cancel KYP/2 ...", AttrNotice, 0, 0);
    VioFlush();
    if (MousePresent)
        CloseMouse();
    SetCursor(UserCursorRow > 0 ? UserCursorRow - 1 : 0, UserCursorCol);
    DosSleep(400);
    VioSetCurType(UserCursorShape);
    if (UserScreen)
        RestoreScreenNoClock(UserScreen);
    DosEnterCritSec();
    DosExit(EXIT_PROCESS, 0);
}

void ConfirmQuit(int ask)
{
    if (ask == 0)
        Shutdown();
    std::uint8_t* copy = AllocScreen();
    MenuBarNormalClearKeys();
    BoxRect rect;
    FormBox("Quit KYP/2   ?", AttrWindow, 42, 9, rect);
    KeyCode answer = AskYesNoCancel(rect.bottom - 2, SB_NO, 4);
    if (answer == 'Y')
        Shutdown();
    RestoreScreen(copy);
    FreeScreen(copy);
}

int LoadProgramConfig(const char*& config)
{
    return LoadConfig("KYP.INI", config);
}

void StartUp(const std::vector<std::string>& args)
{
    // Every subsystem from its start-up values; the menus and the report routines joined.
    ResetProgram();
    JoinSubsystems();
    InitEventQueues();
    // The user's screen is kept to be given back at the end.
    InitScreenGeometry();
    UserScreen = GetScrMem();
    SaveScreen(UserScreen);
    ScreenSaveBuffer = GetScrMem();
    VioGetCurPos(UserCursorRow, UserCursorCol);
    PathListClear();
    // The information segments tell the session type and the system version.
    DosGetInfoSeg(GlobalInfo, LocalInfo);
    // The exit list gives the terminal back on every end; hard errors come back as codes.
    DosExitList(EXLST_ADD, ExitListHandler);
    DosError(0);
    SetTypematic();
    SetKbdMode(true);
    // The cursor: the user's shape is remembered, the program uses the underline, hidden.
    VioGetCurType(UserCursorShape);
    VioCursorInfo underline = UserCursorShape;
    underline.yStart = 6;
    underline.cEnd = 7;
    underline.attr = 0;
    VioSetCurType(underline);
    ShowCursor(false);
    // The check mark of choice menus depends on the code page.
    SetCheckMark();
    ClearScreen(AttrPanel);
    // The configuration decides the colour scheme, so it comes before the first drawing.
    LoadProgramConfig(ConfigText);
    SetupColors(ConfigMono() != 0);
    ClearScreen(AttrPanel);
    // The first read takes a moment.
    ShowMessage("Reading Data...", AttrWindow, 0, 0);
    ConfigCommandShell(CommandShell);
    LoadPathList();
    // The clock is optional; the keyboard thread is not.
    if (StartDateTimeThread() != NO_ERROR)
        ShowStartupError("Error: DateTimeThread !");
    if (APIRET rc = StartKbdThread(); rc != NO_ERROR) {
        ShowStartupError("Error: KbdThread !");
        // The clock thread runs already: it must not draw on the cleared screen.
        DosEnterCritSec();
        ClearScreen(0x07);
        VioFlush();
        DosExit(EXIT_PROCESS, rc);
    }
    std::uint16_t rowScale = 0, colScale = 0;
    ConfigMouseScale(rowScale, colScale);
    SetupMouse(rowScale, colScale);
    // The command line: a drive, a directory, a file mask.
    std::vector<std::string> arguments = args;
    HostArgument(arguments);
    CommandLine cmd = ParseCommandLine(arguments, DirectoryExists);
    if (!cmd.driveLetter.empty())
        DosSelectDisk(static_cast<std::uint16_t>(cmd.driveLetter[0] - 'A' + 1));
    if (!cmd.directory.empty())
        DosChDir(cmd.directory);
    FileMask = cmd.fileMask;
    // The static frame of the file panel.
    SetAttr(AttrPanelFrame);
    HLineFull(1);
    HLineFull(23);
    // Everything is drawn in the first cycle; nothing counts as drawn before it.
    NeedCursor = NeedRead = NeedRedraw = NeedDiskInfo = ListChanged = true;
    // A key that matches no command makes the first wait return at once.
    PutKey(0, 1);
}

namespace {

void PrintUsage(std::FILE* out)
{
    std::fputs("Usage: kyp2 [DIRECTORY | FILEMASK]\n"
               "\n"
               "A full-screen file manager and disk utility for the terminal.\n"
               "  DIRECTORY  list this directory (a host path or an OS/2 path such as C:\\OS2)\n"
               "  FILEMASK   list the current directory with this mask (such as *.TXT)\n"
               "\n"
               "  --help     print this text\n"
               "  --version  print the program title\n"
               "\n"
               "Alt+X ends the program at once; Esc asks first.\n",
               out);
}

}  // namespace

int Main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        std::puts("KYP/2  4.0");
        return 0;
    }
    if (!args.empty() && args[0].size() > 1 && args[0][0] == '-' && args[0][1] == '-') {
        std::fprintf(stderr, "kyp2: unknown option %s (see kyp2 --help)\n", args[0].c_str());
        return 2;
    }
    // Before the terminal is taken, so that the messages stay readable: a drive table
    // that gives no drive ends here; a wrong entry among good ones is named and left out.
    std::vector<std::string> driveProblems;
    std::uint16_t driveCount = 0;
    const APIRET drivesRc = DosQDriveTableProblems(driveProblems, driveCount);
    for (const std::string& problem : driveProblems)
        std::fprintf(stderr, "kyp2: %s\n", problem.c_str());
    if (drivesRc != NO_ERROR)
        return 2;
    if (const APIRET rc = HostArgument(args); rc != NO_ERROR) {
        if (rc == ERROR_FILENAME_EXCED_RANGE)
            std::fprintf(stderr, "kyp2: %s: the path is too long for its drive\n", args[0].c_str());
        else
            std::fprintf(stderr, "kyp2: %s is on no drive\n", args[0].c_str());
        return 2;
    }
    std::string reason;
    if (!TermIsInteractive(reason)) {
        std::fprintf(stderr, "kyp2: %s\n", reason.c_str());
        return 2;
    }
    if (APIRET rc = TermStart(); rc != NO_ERROR) {
        std::fprintf(stderr, "kyp2: cannot use the terminal (error %u)\n", rc);
        return 2;
    }
    StartUp(args);
    MainLoop();
}
