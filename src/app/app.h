// The top of the program: start-up, the file panel's main loop, the panel switch and the
// split screen, the joining of every subsystem's command rows and menus, and the
// orderly end. Nothing includes this floor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "panel/commands.h"

// ---- Command line -------------------------------------------------------------

// What the one optional argument asks for.
struct CommandLine {
    std::string driveLetter;  // "C" when the argument starts with a drive and a colon
    std::string directory;    // directory to change to ("" = none)
    std::string fileMask;     // the file mask ("*" unless the argument names one)
};
// Applies the argument rules: directoryExists tells whether a path names an existing
// directory (the test the copy commands use).
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             bool (*directoryExists)(const std::string& path));

// ---- Joining the subsystems -----------------------------------------------------

// Every subsystem's rows of the file panel's command table, in the order they are
// searched.
std::span<const CommandTable> FilePanelCommandTables();
// Registers every mode's bars with the menu engine and installs the routines through
// which the lower floors report to the user (the quit question, worker errors, the
// out-of-memory box, missing message texts, an unreadable KYP.INI).
void JoinSubsystems();
// Every subsystem's state as at start-up (their reset routines, in floor order).
void ResetProgram();

// ---- Routines -----------------------------------------------------------------

int Main(int argc, char** argv);
void StartUp(const std::vector<std::string>& args);
[[noreturn]] void MainLoop();
// Restores screen and cursor and ends all threads of the process with exit code 0.
[[noreturn]] void Shutdown();
// ask 0: Shutdown at once; else asks "Quit KYP/2   ?" (No the default).
void ConfirmQuit(int ask);
void ExitListHandler(std::uint16_t reason);
// Searches KYP.INI and loads it; a file that was found but cannot be read shows
// "Error loading KYP.INI !" for 3 seconds. Returns what LoadConfig returns.
int LoadProgramConfig(const char*& config);

// Panel switch (Ctrl+Up, and the keys remapped to it) and split screen (Ctrl+Enter).
void PanelSwitch();
void ToggleSplitScreen();

// The rows of the commands the top of the program carries out: the panel switch, the
// split screen, Esc and Alt+X.
CommandTable AppCommands();

// The full-screen buffer kept for the dialogs from start-up on.
extern std::uint8_t* ScreenSaveBuffer;
