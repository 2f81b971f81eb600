// Start-up, shutdown and the process-wide helpers around them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/config.h"
#include "core/core.h"
#include "core/memory.h"
#include "core/pathlist.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/kbd.h"
#include "os2/vio.h"
#include "os2/term.h"
#include "panel/commands.h"
#include "panel/entries.h"
#include "panel/sort.h"
#include "ui/box.h"
#include "ui/menu.h"

std::string ProgramTitle;
std::string CommandShell;
char CheckMark = '*';
DriveState Drives[27];
PanelState Panels[3];
int ActivePanel = 1;
bool SplitScreen = false;
std::int16_t PageRows = 18, FirstListRow = 3, LastListRow = 20;
std::string FileMask = "*", DirMask = "*";
std::string TextSearchText;
bool IgnoreCase = true;
std::string PrintFileName;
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

int GetEnvValue(const std::string& name, std::string& value)
{
    std::vector<std::string> env;
    if (DosGetEnv(env) != NO_ERROR)
        return -1;
    const std::string prefix = name + "=";
    for (const std::string& entry : env) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            value = entry.substr(prefix.size());
            return 0;
        }
    }
    return -1;
}

void SetKbdMode(bool binary)
{
    KbdInfo info;
    KbdGetStatus(info);
    info.fsMask = binary ? (KEYBOARD_BINARY_MODE | KEYBOARD_ECHO_OFF)
                         : (KEYBOARD_ASCII_MODE | KEYBOARD_ECHO_ON);
    KbdSetStatus(info);
}

void SetTypematic()
{
    HKBD kbd = 0;
    if (KbdOpen(kbd) != NO_ERROR)
        return;
    KbdGetFocus(IO_WAIT, kbd);
    const std::uint16_t rate[2] = {50, 250};
    DosDevIOCtl(nullptr, 0, rate, sizeof rate, 0x54, 4, kbd);
    KbdFreeFocus(kbd);
    KbdClose(kbd);
}

void ExitListHandler(std::uint16_t)
{
    VioSetCurType(UserCursorShape);
    SetAttr(ColorTable.lightGrey);
    DosError(1);
    DosExitList(EXLST_EXIT, nullptr);
}

void SuspendWorkers()
{
    for (TID tid : {KbdThreadId, DateTimeThreadId, MouEventThreadId, MouPaintThreadId})
        if (tid != 0)
            DosSuspendThread(tid);
}

void ResumeWorkers()
{
    for (TID tid : {DateTimeThreadId, KbdThreadId, MouEventThreadId, MouPaintThreadId})
        if (tid != 0)
            DosResumeThread(tid);
}

void Shutdown()
{
    ShowCursor(false);
    Running = 0;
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

void StartUp(const std::vector<std::string>& args)
{
    // 1. No list search text and no mark mask yet (the editor name is the external
    //    editor's own and starts empty there).
    ListSearchText.clear();
    ListSearchNew = true;
    MarkMask.clear();
    // 2. The event queues.
    InitEventQueues();
    // 3. Geometry, the user's screen, buffers, drives, the fixed input fields, the
    //    command processor. An empty COMSPEC names no program: it counts as missing.
    InitScreenGeometry();
    UserScreen = GetScrMem();
    SaveScreen(UserScreen);
    for (DriveState& d : Drives)
        d = DriveState{};
    LastCopyTarget.assign(260, ' ');
    LastMoveTarget.assign(260, ' ');
    if (GetEnvValue("COMSPEC", CommandShell) != 0 || CommandShell.empty())
        CommandShell = "CMD.EXE";
    // 5. The title.
    ProgramTitle = "KYP/2";
    ProgramTitle += "  ";
    ProgramTitle += "4.0 ";
    // 6. The dialogs' save buffer; the user's cursor.
    ScreenSaveBuffer = GetScrMem();
    VioGetCurPos(UserCursorRow, UserCursorCol);
    // 7. No panel has entries yet, panel 1 has the keyboard; the path list starts empty.
    Panels[1] = PanelState{};
    Panels[2] = PanelState{};
    ActivePanel = 1;
    SplitScreen = false;
    PathListClear();
    // (The program list of program execution is created here when that subsystem connects.)
    // 8. Geometry of the unsplit panel.
    PageRows = 18;
    FirstListRow = 3;
    LastListRow = 20;
    // 9. The information segments: the session type and system version come from them.
    DosGetInfoSeg(GlobalInfo, LocalInfo);
    // 10. The exit list; hard errors come back as codes.
    DosExitList(EXLST_ADD, ExitListHandler);
    DosError(0);
    // 11. Keyboard.
    SetTypematic();
    SetKbdMode(true);
    // 12. Masks. (File Find's criteria get their defaults here when File Find connects.)
    DirMask = "*";
    // 13. Cursor: remember the user's shape, use the underline, hide it.
    VioGetCurType(UserCursorShape);
    VioCursorInfo underline = UserCursorShape;
    underline.yStart = 6;
    underline.cEnd = 7;
    underline.attr = 0;
    VioSetCurType(underline);
    ShowCursor(false);
    // 14. The check mark of choice menus, from the code page.
    SetCheckMark();
    // 15. A clean screen.
    ClearScreen(AttrPanel);
    // 16. The configuration, then the colour scheme.
    LoadConfig("KYP.INI", ConfigText);
    SetupColors(ConfigMono() != 0);
    ClearScreen(AttrPanel);
    // 17. The first read takes a moment.
    ShowMessage("Reading Data...", AttrWindow, 0, 0);
    // 18. The configured command processor.
    ConfigCommandShell(CommandShell);
    // 19. The path list.
    LoadPathList();
    // 20. The clock is optional.
    if (StartDateTimeThread() != NO_ERROR)
        ShowStartupError("Error: DateTimeThread !");
    // 21. The keyboard thread is not.
    if (APIRET rc = StartKbdThread(); rc != NO_ERROR) {
        ShowStartupError("Error: KbdThread !");
        // The clock thread runs already: it must not draw on the cleared screen.
        DosEnterCritSec();
        ClearScreen(0x07);
        VioFlush();
        DosExit(EXIT_PROCESS, rc);
    }
    // 22. The mouse.
    std::uint16_t rowScale = 0, colScale = 0;
    ConfigMouseScale(rowScale, colScale);
    SetupMouse(rowScale, colScale);
    // 23. The command line.
    std::vector<std::string> arguments = args;
    HostArgument(arguments);
    CommandLine cmd = ParseCommandLine(arguments, DirectoryExists);
    if (!cmd.driveLetter.empty())
        DosSelectDisk(static_cast<std::uint16_t>(cmd.driveLetter[0] - 'A' + 1));
    if (!cmd.directory.empty())
        DosChDir(cmd.directory);
    FileMask = cmd.fileMask;
    // 24. The current drive and directory: the loop notices the drive and reads it.
    std::uint16_t drive = 0;
    std::uint32_t driveMap = 0;
    DosQCurDisk(drive, driveMap);
    // 25. The static frame.
    SetAttr(AttrPanelFrame);
    HLineFull(1);
    HLineFull(23);
    // 26. Everything is drawn in the first cycle; nothing counts as drawn before it.
    NeedCursor = NeedRead = NeedRedraw = NeedDiskInfo = ListChanged = true;
    RememberCursor = NeedResort = false;
    ReturnName.clear();
    Loop = MainLoopState{};
    // 27. A key that matches no command makes the first wait return at once.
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
    // Before the terminal is taken, so that the message stays readable.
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
