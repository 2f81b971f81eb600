// The external editor: its command (from the Name of Editor dialog, KYPEDIT, the
// "Editor" section of KYP.INI, else "E.EXE /PM", which the layer runs as $VISUAL,
// $EDITOR, editor or vi) and the call that opens a file in it as a child session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t EDITOR_TEXT = 260;  // characters of the editor command

// The command for the run: the program, its arguments and optionally trailing session
// switches "/FS", "/WIN", "/PM". Empty until first needed or named.
extern std::string EditorCommand;
// 0 none, 1 "/FS", 2 "/WIN", 3 "/PM", as the last call found it.
extern int EditorSessionMode;

// The command and the mode as at start-up (empty, 0).
void ResetEditor();

// An editor command taken apart. Switches count only as trailing words of their own,
// any case ("vim /fs"); when several trail, "/PM" wins over "/WIN" over "/FS". The first
// word is the program even when it begins with "/" (/usr/bin/vim); the case is kept.
struct EditorCall {
    std::string program;    // "" for an empty command
    std::string arguments;  // the words between the program and the switches, as an argument text
    int mode = 0;           // EditorSessionMode
};
EditorCall ParseEditorCommand(const std::string& command);

// The command the editor starts with: EditorCommand, else KYPEDIT, else line 1 of
// "Editor", else "E.EXE /PM"; the one found is kept in EditorCommand for the run.
const std::string& EditorCommandForRun();

// Opens fileName (empty: the editor alone) in the editor as a child session; above
// 500,000 bytes only after "Continue loading ?" is answered Yes. Returns 0. waited (may
// be null) tells whether the editor ran in the program's own screen and has ended.
int CallEditor(const std::string& fileName, std::uint64_t size, bool* waited = nullptr);

// The Name of Editor dialog: edits EditorCommand (Esc keeps it as it was).
void SpecifyEditor();
