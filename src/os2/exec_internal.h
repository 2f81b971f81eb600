// Internals shared by the program files of the layer (dosexec.cpp, dosapptype.cpp,
// dossession.cpp): how a program name and an argument text become a host command, and
// the ways a child is started.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os2/dossession.h"

namespace os2exec {

// A program ready to run: the host file executed and the complete argument vector.
struct Command {
    std::string path;               // host path of the file executed
    std::vector<std::string> argv;  // argv[0] first
    bool shell = false;             // the command processor
    bool terminalProgram = false;   // one of the OS/2 names that stand for terminal programs
    std::string shellText;          // the "/C" text (host form) when shell
};

// Program name and argument text (code page) to a command; the program must exist.
APIRET BuildCommand(const std::string& programName, const std::string& arguments, Command& cmd);
// The host path of a program name as the layer searches it (see dossession.h).
APIRET FindProgram(const std::string& programName, std::string& hostPath);
// The first word of a shell text with the shell's quotes taken off.
std::string FirstShellWord(const std::string& text);
// Code-page text to UTF-8 (controls stay controls).
std::string HostText(const std::string& text);
// A value of the process environment ("" when unset).
std::string EnvValue(const char* name);
// A host program name (from the environment: no OS/2 path rules) searched along PATH.
APIRET FindHostProgram(const std::string& name, std::string& hostPath);

// Checks that the file may be executed here: a regular file with the run permission,
// an ELF or a "#!" script whose interpreter exists and may run. 2, 5 or 191.
APIRET CheckRunnable(const std::string& hostPath);
// The application type of a host file (FAPPTYP_*), or 191 / an errno code.
APIRET AppTypeOfFile(const std::string& hostPath, std::uint16_t& appType);
// The application type of a command: its mapped terminal programs are 0x0002; the
// command processor's "/C" text takes the type of the program it names first.
APIRET AppTypeOfCommand(const Command& cmd, std::uint16_t& appType);

// Runs the command in the program's own screen and waits (DosExecPgm EXEC_SYNC).
APIRET RunInOwnScreen(const Command& cmd, const std::vector<std::string>* environment, const std::string& cwd,
                      RESULTCODES& result);
// Starts the command detached: a new session, no terminal, standard I/O on /dev/null,
// not waited for. The exec failure comes back as a code.
APIRET StartDetached(const Command& cmd, const std::vector<std::string>* environment, const std::string& cwd,
                     pid_t& pid);
// Runs a helper tool (tmux, screen) with standard input on /dev/null and collects its
// standard output; status is its exit status (-1 when it did not exit normally).
APIRET RunTool(const std::vector<std::string>& argv, std::string& output, int& status);

}  // namespace os2exec
