// Program execution: the program list, the Execute dialog in its two forms, the
// session starter shared with the external editor, the command processor in the
// program's own screen, and the Jump to directory dialog of the file panel.
//
// Texts handed to the session manager are argument texts of the layer (os2/dossession.h):
// words split at blanks, double quotes group a word. A file name put into one goes
// through QuoteArgument, so that it arrives as one unchanged word; nothing here ever
// hands a file name to a shell to parse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// ---- State kept for the run ----------------------------------------------------------

constexpr std::size_t PROGRAM_LIST_ENTRIES = 24;
constexpr std::size_t PROGRAM_TEXT = 300;  // characters of one program list entry
constexpr std::size_t EXEC_TEXT = 256;     // characters of the argument texts below

// Entries 1 to 24 (slot 0 unused), most recent first; "" for an empty entry.
extern std::array<std::string, PROGRAM_LIST_ENTRIES + 1> ProgramList;
// The Parameters field of the first form of the Execute dialog.
extern std::string ExecParameters;
// The texts before and after the file name in the second form; filled from the
// extension table on each use.
extern std::string ExecBefore, ExecAfter;
// The last program started through the second form.
extern std::string LastArgProgram;
// The dialog's "Related" box: 1 starts a session as a child of this program.
extern std::uint16_t ExecRelated;

// The program list with "CMD.EXE", "COMMAND.COM" and "WINOS2.COM" and the texts above
// empty, ExecRelated 1; the editor's state too (programs/editor.h).
void ResetPrograms();

// ---- The extension table (section "Ext" of KYP.INI) -------------------------------------

// The text after the last dot of the name part of fileName ("" when there is none).
std::string FileExtension(const std::string& fileName);

struct Association {
    std::string program;  // field 1
    std::string before;   // field 2: text before the file name
    std::string after;    // field 3: text after the file name
};
// The association of fileName's extension, fields trimmed; false when the table has
// none (or names no program).
bool FindAssociation(const std::string& fileName, Association& association);

// ---- Starting programs ------------------------------------------------------------------

// Screen choices of StartProgram.
enum : int {
    SCREEN_DEFAULT = 0,
    SCREEN_FULL = 1,
    SCREEN_WINDOWED = 2,
};

// What the session manager is asked for, by application type and screen choice.
struct SessionPlan {
    std::string pgmName;
    std::string pgmInputs;
    std::uint16_t sessionType = 0;
    bool rememberGiven = false;  // the list gets the name the user gave, not pgmName
};
// program: the name as it is run; arguments: an argument text; appType: FAPPTYP_*.
// Windows programs run through WINOS2.COM's "/C" text (each word quoted for the
// shell); a PM program is started directly, the layer detaches it by its type.
SessionPlan PlanSession(const std::string& program, const std::string& arguments, std::uint16_t appType,
                        int choice);

// Starts program with the argument text as a new session (choice SCREEN_*; related 1:
// a child session). A bare name is looked for as given and with ".EXE", ".COM", ".CMD"
// and ".BAT"; a batch file (".CMD") is handed to the command processor as its script;
// a name beginning with "/" is a host path and is run from the drive that holds it.
// Errors are shown in the error box and the program list stays as it was. Returns 0
// when started, else the system's code (2 when the program is not found). waited (may
// be null) tells whether the session ran in the program's own screen and has ended.
int StartProgram(const std::string& program, const std::string& arguments, int choice, int related,
                 bool* waited = nullptr);

// The Execute dialog. fileName may be empty; form 0 takes a program and its parameters
// (Return on a file, Shift+Return), form 1 a program with fileName as its argument
// between two texts (Alt+Return). Returns StartProgram's result, or RC_CANCELLED when
// nothing was started by the user's choice; waited as for StartProgram.
int ExecuteDialog(const std::string& fileName, int form, bool* waited = nullptr);

// The command processor (CommandShell) in the program's own screen until it ends; its
// prompt starts with "KYP/2 ". A failed start shows "DosExecPgm( path )".
void RunShell();

// Appends a word (or an argument text) to an argument text, with a blank between.
void AppendArgument(std::string& text, const std::string& word);

// Puts name at the top of ProgramList unless it is there already (ignoring case).
void RememberProgram(const std::string& name);
// The pick list "Program List"; Return copies the entry into chosen, Esc leaves it
// empty. Returns 1 when an entry was chosen.
int PickProgram(std::string& chosen);

// The Jump to directory dialog, preset with path. A typed path with a drive makes that
// drive current and stores its number (1 = A:) in *drive. A path beginning with "/" is
// a host path, taken on the drive that holds it. Returns 0, or RC_CANCELLED.
int JumpToDirectory(const std::string& path, std::uint16_t* drive);
