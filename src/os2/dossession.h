// Programs: DosExecPgm (a child in the program's own screen), DosStartSession (a new
// session: a tmux window or pane, a GNU screen window, a terminal emulator window, a
// detached GUI program, or the program's own screen) and DosQAppType.
//
// Names. Program names and argument texts are texts of the program's code page, as
// every text of the layer's calls. A name with a drive, "\" or "/" is an OS/2 path
// (C:\BIN\TOOL, "/" is a separator as on OS/2); a bare name is searched in the current
// directory of the current drive, then along PATH, exactly as typed first and then
// without regard to case, and the file found is the one executed. The caller must not
// upper-case a name it found: on Linux "x" and "X" are two different programs. A name
// ending in .EXE or .COM that is not found is searched again without that extension.
// These OS/2 names stand for Linux programs:
//   CMD.EXE, COMMAND.COM, WINOS2.COM  the user's shell ($SHELL, else /bin/sh): "/C text"
//                                     runs the text with "-c"; other arguments are
//                                     passed to the shell as words
//   VIEW.EXE                          $PAGER (default less)
//   E.EXE                             $VISUAL, else $EDITOR, else editor, else vi
// The variables are split into words without a shell ("emacsclient -t" keeps its -t).
//
// Arguments. An argument text is split into words at blanks and tabs; double quotes
// group a word ("MY FILE.TXT"), and inside them "" is one double quote. No shell sees
// the words unless the program is the command processor with "/C". Each word goes to
// the child as the host text: code-page characters as UTF-8; an OS/2 path with a drive
// letter, or one with "\" that names an existing object, as its host path; a plain name
// that exists in the current directory only under another case or as a name the layer
// shows mangled, as the host name of that file. Anything else is passed unchanged.
// A file name put into an argument text goes through QuoteArgument; one put into the
// "/C" text of the command processor goes through QuoteForShell (the shell parses that
// text; the name must reach it quoted). The "/C" text goes to the shell as UTF-8 and
// is not translated further: a name the layer shows mangled cannot be given there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2/os2def.h"

using PID = std::uint32_t;  // a host process id (OS/2's are 16 bits; Linux's are not)

// ---- DosExecPgm -------------------------------------------------------------------

enum : std::uint16_t {
    EXEC_SYNC = 0,         // run and wait: the child has the terminal meanwhile
    EXEC_ASYNC = 1,        // not served (50): a child beside the program has no screen to use
    EXEC_ASYNCRESULT = 2,  // not served (50)
    EXEC_TRACE = 3,        // not served (50)
    EXEC_BACKGROUND = 4,   // detached: its own session, no terminal, standard I/O on /dev/null
    EXEC_LOAD = 5,         // not served (50)
};

// How a child ended (codeTerminate).
enum : std::uint16_t {
    TC_EXIT = 0,         // it ended itself; codeResult is its exit code
    TC_HARDERROR = 1,
    TC_TRAP = 2,         // a fault ended it (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS);
                         // codeResult is the signal number
    TC_KILLPROCESS = 3,  // another signal ended it (Ctrl+C, kill); codeResult is the signal number
};

struct RESULTCODES {
    std::uint16_t codeTerminate = 0;  // TC_*; for EXEC_BACKGROUND the low 16 bits of the process id
    std::uint16_t codeResult = 0;
};

// Runs program with the argument text arguments (the words after the program name;
// argv[0] is set by the layer) and, for EXEC_SYNC, waits for it. environment: the
// child's complete environment as NAME=value entries; null gives it the program's own.
// The child starts in the current directory of the current drive.
//
// EXEC_SYNC runs the child in the program's own screen: the terminal is given back in
// the user's modes first (the user's screen, the user's line mode, no mouse reports,
// no keyboard protocol requests), the child gets its own process group and the
// terminal (so Ctrl+C and Ctrl+Z reach the child, never this program; a child that
// stops is continued at once, as OS/2 has no stopped programs), and afterwards the
// program's modes are set again and, when the program's screen was shown before, the
// whole screen is repainted, whatever modes the child left the terminal in. The
// layer's keyboard reader is parked for that time: it holds no read on the terminal,
// so all typing goes to the child; nothing drawn meanwhile reaches the terminal.
//
// What the caller does around an EXEC_SYNC call (RunShell):
//   - SuspendWorkers() before: the keyboard, mouse and clock threads stop at the top
//     of their next round (DosSleep), holding no semaphore. The terminal does not need
//     it (see above), but the workers then do not poll for the child's whole run.
//   - KbdSetStatus to ASCII mode and mouse events off only if it wants that state
//     afterwards too: the layer gives the child the user's modes either way and sets
//     back exactly the modes it found.
//   - ResumeWorkers() after, then its own state: binary mode, its cursor, the screen
//     it saved. Keys typed while the child ran belonged to the child; keys queued
//     before the call are still queued.
// The child writes to the user's screen, not to the program's cells: what the caller
// draws into the program's screen just before the call (a banner for the command
// processor) is not seen while the child runs; it is there again afterwards.
// Only one EXEC_SYNC child runs at a time; a second caller waits for the first.
//
// Returns 0 when the child ran (result says how it ended), else the OS/2 code of why it
// could not run, with failName the program concerned: 2 not found, 3 directory not
// found, 5 no run permission or not a file, 191 not a program this system can run,
// 10 arguments and environment too long, 8 or 89 no memory or process for it.
APIRET DosExecPgm(std::string& failName, std::uint16_t execFlags, const std::string& arguments,
                  const std::vector<std::string>* environment, RESULTCODES& result,
                  const std::string& programName);

// ---- DosQAppType -------------------------------------------------------------------

enum : std::uint16_t {
    FAPPTYP_NOTSPEC = 0x0000,
    FAPPTYP_NOTWINDOWCOMPAT = 0x0001,
    FAPPTYP_WINDOWCOMPAT = 0x0002,
    FAPPTYP_WINDOWAPI = 0x0003,  // a PM (GUI) program
    FAPPTYP_BOUND = 0x0008,
    FAPPTYP_DLL = 0x0010,
    FAPPTYP_DOS = 0x0020,
    FAPPTYP_WINDOWSREAL = 0x0200,
    FAPPTYP_WINDOWSPROT = 0x0400,
    FAPPTYP_WINDOWSPROT31 = 0x1000,
};

// The application type of a program, found as DosExecPgm finds it: an ELF executable
// or a "#!" script is window compatible (0x0002); an ELF that needs a GUI toolkit
// library (X11, xcb, Wayland, GTK, Qt) is a PM program (0x0003). CMD.EXE, COMMAND.COM,
// WINOS2.COM, VIEW.EXE and E.EXE are terminal programs (0x0002). The DOS and Windows
// bits never occur. 2 when there is no such program, 191 for anything else (a text
// file, a shared library, a damaged ELF).
APIRET DosQAppType(const std::string& programName, std::uint16_t& appType);

// ---- DosStartSession ------------------------------------------------------------------

enum : std::uint16_t {
    SSF_RELATED_INDEPENDENT = 0,
    SSF_RELATED_CHILD = 1,
    SSF_FGBG_FORE = 0,
    SSF_FGBG_BACK = 1,
    SSF_TRACEOPT_NONE = 0,
    SSF_INHERTOPT_SHELL = 0,
    SSF_INHERTOPT_PARENT = 1,
};

// Session types.
enum : std::uint16_t {
    SSF_TYPE_DEFAULT = 0,        // by the program's application type
    SSF_TYPE_FULLSCREEN = 1,
    SSF_TYPE_WINDOWABLEVIO = 2,  // windowed text session
    SSF_TYPE_PM = 3,
    SSF_TYPE_VDM = 4,            // DOS full screen: taken as full screen
    SSF_TYPE_WINDOWEDVDM = 7,    // DOS windowed: taken as windowed
    SSF_TYPE_SEAMLESSCOMMON = 14,  // Windows types up to 22: taken as windowed
    SSF_TYPE_LAST = 22,
};

struct STARTDATA {
    std::uint16_t Length = 50;
    std::uint16_t Related = SSF_RELATED_INDEPENDENT;  // accepted; a started session outlives this program
    std::uint16_t FgBg = SSF_FGBG_FORE;               // background: the new tmux window or pane is not selected
    std::uint16_t TraceOpt = SSF_TRACEOPT_NONE;        // tracing is not served (50)
    std::string PgmTitle;                              // window title (empty: the program name)
    std::string PgmName;                               // empty: the command processor
    std::string PgmInputs;                             // the argument text
    std::string TermQ;                                 // no termination queues here: ignored
    std::vector<std::string> Environment;              // NAME=value entries; empty: this program's own
    std::uint16_t InheritOpt = SSF_INHERTOPT_SHELL;
    std::uint16_t SessionType = SSF_TYPE_DEFAULT;
    std::string IconFile;                              // ignored
    std::uint32_t PgmHandle = 0;                       // ignored
    std::uint16_t PgmControl = 0;                      // ignored
    std::uint16_t InitXPos = 0, InitYPos = 0, InitXSize = 0, InitYSize = 0;  // ignored
};

// Starts PgmName with PgmInputs as a new session, in the current directory of the
// current drive, and returns without waiting for it, except where it has to run in the
// program's own screen. Where the session goes, in this order:
//   - a PM program (SSF_TYPE_PM, or the default type of a program whose application type
//     is PM, also when it is named by the "/C" text of the command processor): started
//     detached (its own session, no terminal, standard I/O on /dev/null); without a
//     display ($DISPLAY and $WAYLAND_DISPLAY unset) 460, and 460 too when SSF_TYPE_PM
//     names a program that is not a PM program;
//   - inside tmux ($TMUX): windowed types as a new pane of this program's window
//     (split-window; a new window when the pane has no room), full-screen types as a
//     new window next to this one, titled PgmTitle; the program and its arguments go to
//     tmux as separate words, never through a shell. The new pane or window gets the
//     tmux server's environment plus the entries of Environment;
//   - inside GNU screen ($STY): a new screen window titled PgmTitle;
//   - a windowed type with a display and x-terminal-emulator on PATH: a new terminal
//     window titled PgmTitle, detached from this program;
//   - otherwise the program's own screen, waited for, as DosExecPgm with EXEC_SYNC (the
//     caller's duties of DosExecPgm apply: the layer keeps the terminal safe by itself).
// Before tmux, screen or a terminal emulator is asked, the program is checked to exist
// and to be runnable (2, 5, 191 as DosExecPgm), because they report success even when
// the program then cannot start. sessionId counts the sessions started by this run;
// processId is the new process (0 for a screen window, and for a session that ran in
// the program's own screen, which has ended when the call returns).
APIRET DosStartSession(const STARTDATA& startData, std::uint16_t& sessionId, PID& processId);

// ---- Argument texts (layer helpers, not OS/2 calls) --------------------------------------

// The words of an argument text, as DosExecPgm and DosStartSession split it (before the
// translation of names).
std::vector<std::string> SplitArguments(const std::string& text);
// word as one word of an argument text: unchanged when it needs no quotes, else in
// double quotes with each inner double quote doubled. An empty word gives "".
std::string QuoteArgument(const std::string& word);
// text as one word for the command processor's "/C" text: in single quotes, each
// single quote inside written as '\'' (close, escaped quote, open).
std::string QuoteForShell(const std::string& text);
