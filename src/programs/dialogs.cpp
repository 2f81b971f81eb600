// The Execute dialog in its two forms and the Jump to directory dialog.
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/pathlist.h"
#include "base/shared.h"
#include "console/console.h"
#include "fileops/pathpick.h"
#include "os2/dosfile.h"
#include "os2/dossession.h"
#include "programs/exec.h"
#include "ui/box.h"
#include "ui/form.h"

namespace {

// Puts text into a field's buffer, padded with blanks to the buffer's length.
void FillField(char* field, const std::string& text)
{
    // The field's width is read from the text already in the buffer, so the buffer must hold a
    // full-width string on entry. The terminator is left in place, and a text longer than the
    // field is cut to fit.
    const std::size_t length = std::strlen(field);
    std::memset(field, ' ', length);
    std::memcpy(field, text.data(), std::min(text.size(), length));
}


// The button list is freed last, and its pointer has to be taken out of the window before WinFree
// makes the window unusable.
void CloseDialog(Window* win)
{
    Button* buttons = win->buttons;
    WinClose(win, 1);
    WinFree(win);
    FreeButtons(buttons);
}

// Window-relative places of the Execute dialog.
constexpr int ProgramRow = 2, FieldCol = 15, RelatedCol = 61;
// Row 5 serves both forms: the first puts its Parameters field there, the second the top border of
// the Arguments frame, whose fields lie one row lower.
constexpr int ParametersRow = 5;
constexpr int ArgumentsTop = 5, ArgumentsRow = 6, BeforeCol = 3, NameCol = 16, AfterCol = 57;

}  // namespace

// Presets the fields from the file name and the texts kept for the run, lets the user edit them,
// then stores them and passes them to StartProgram. Leaving with Esc or a blank program starts
// nothing, but for a named file ExecBefore and ExecAfter have been replaced by then.
int ExecuteDialog(const std::string& fileName, int form, bool* waited)
{
    if (waited)
        *waited = false;
    ScreenCopy screen;
    std::string program;
    int startField = 1;
    Association association;
    bool associated = false;
    // A named file replaces both texts even when its extension has no entry, so nothing of an
    // earlier file's options is carried over. Without a file name they keep their last values.
    if (!fileName.empty()) {
        associated = FindAssociation(fileName, association);
        ExecBefore = association.before;
        ExecAfter = association.after;
        if (associated) {
            program = association.program;
        } else {
            std::string ext = FileExtension(fileName);
            UpperText(ext);
            // This default applies only when the extension table names no program. Setting
            // associated makes the code below treat it like a table entry.
            if (ext == "INF") {
                program = "VIEW.EXE";
                associated = true;
            }
        }
    }
    // In form 0 a file with an association becomes the parameter of that program; any other file
    // is taken as the program itself, and input starts in the Parameters field. So "notes.txt"
    // tied to E.EXE gives program E.EXE with parameter notes.txt, while an untied "pack.exe"
    // becomes the program.
    if (form == 0) {
        if (associated) {
            ExecParameters = QuoteArgument(fileName);
        } else {
            program = fileName;
            if (!fileName.empty())
                startField = 3;
        }
    } else if (!associated) {
        program = LastArgProgram;
    }

    std::vector<char> programText = FieldBuffer(program, PROGRAM_TEXT);
    std::vector<char> related = FieldBuffer(ExecRelated ? "X" : " ", 1);
    std::vector<char> parameters = FieldBuffer(ExecParameters, EXEC_TEXT);
    std::vector<char> before = FieldBuffer(ExecBefore, EXEC_TEXT);
    std::vector<char> after = FieldBuffer(ExecAfter, EXEC_TEXT);

    Button* buttons = AddButton(nullptr, "~Windowed", KEY_ALT_W, 0, 0, 0);
    Button* last = AddButton(buttons, "~Fullscreen", KEY_ALT_F, 0, 0, 0);
    last = AddButton(last, "~F4~ List", KEY_F4, 0, 0, 0);
    AddButton(last, "~Cancel~", KEY_ESC, 0, 0, 0);
    Window* win = OpenDialog("Execute", 70, form == 0 ? 12 : 14, buttons);
    WinPutStr(win, "   Program :", ProgramRow, 2, AttrWindow);
    WinPutStr(win, "Related ( )", ProgramRow, RelatedCol - 9, AttrWindow);
    if (form == 0) {
        WinPutStr(win, "Parameters :", ParametersRow, 2, AttrWindow);
    } else {
        // DrawFrame works in screen coordinates, so the window's origin is added here; the
        // WinPutStr calls take window-relative places.
        const int top = win->top + ArgumentsTop, left = win->left + 2, right = win->left + 69;
        DrawFrame(top, left, top + 2, right, AttrWindow);
        WinPutStr(win, " Arguments ", ArgumentsTop, 4, AttrWindow);
        WinPutStr(win, ShortenPath(fileName, 40), ArgumentsRow, NameCol, AttrWindow);
    }

    // F4 fills the program field from the list, wherever the input is.
    auto handler = [&](KeyCode key, char* text, int field) -> KeyCode {
        if (key == KEY_ALT_W || key == KEY_ALT_F)
            return static_cast<KeyCode>(-key);
        if (key != KEY_F4)
            return key;
        std::string chosen;
        if (PickProgram(chosen)) {
            FillField(programText.data(), chosen);
            // While the program field itself is being edited, the new text is handed back to the
            // form with KEY_END. From another field it must be painted here, since the form is
            // then busy with a different buffer.
            if (field == 1 && text == programText.data())
                return KEY_END;
            const std::uint8_t old = SetAttr(AttrField);
            PutField(programText.data(), win->top + ProgramRow, win->left + FieldCol, 33);
            SetAttr(old);
        }
        return 0;
    };
    BeginForm(AttrField, AttrFieldActive, buttons, handler);
    // The order of these calls gives the fields their numbers: 1 program, 2 Related, 3 Parameters
    // or the text before the file name. The start field and the handler's test for field 1 depend
    // on it.
    WinEditField(win, programText.data(), ProgramRow, FieldCol, "@C@S33");
    WinEditField(win, related.data(), ProgramRow, RelatedCol, "@L@!$ X");
    if (form == 0) {
        WinEditField(win, parameters.data(), ParametersRow, FieldCol, "@C@S45");
    } else {
        WinEditField(win, before.data(), ArgumentsRow, BeforeCol, "@S12");
        WinEditField(win, after.data(), ArgumentsRow, AfterCol, "@S12");
    }
    const KeyCode key = RunForm(startField);
    CloseDialog(win);

    // The field texts live in this function's own vectors, so they can still be read after the
    // window is gone.
    program = TrimBlanks(programText.data());
    if (key == KEY_ESC || program.empty()) {
        screen.Restore();
        return RC_CANCELLED;
    }
    ExecRelated = related[0] == 'X' ? 1 : 0;
    std::string arguments;
    if (form == 0) {
        ExecParameters = TrimBlanks(parameters.data());
        arguments = ExecParameters;
    } else {
        ExecBefore = TrimBlanks(before.data());
        ExecAfter = TrimBlanks(after.data());
        // The file name is quoted to stay one word; the texts around it go in as typed and may
        // hold several. With "-n", a.txt and "/x" the result is "-n a.txt /x", and empty parts add
        // no blank.
        arguments = ExecBefore;
        if (!fileName.empty())
            AppendArgument(arguments, QuoteArgument(fileName));
        if (!ExecAfter.empty())
            AppendArgument(arguments, ExecAfter);
        LastArgProgram = program;
    }
    const int choice = key == KEY_ALT_F ? SCREEN_FULL : key == KEY_ALT_W ? SCREEN_WINDOWED : SCREEN_DEFAULT;
    const int rc = StartProgram(program, arguments, choice, ExecRelated, waited);
    screen.Restore();
    return rc;
}

// Each failed attempt shows its error and goes round the loop with a newly built dialog, because
// closing it frees the window and its buttons. The text buffer sits outside the loop, so the user
// can correct what was typed.
int JumpToDirectory(const std::string& path, std::uint16_t* drive)
{
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer(path, 260);
    for (;;) {
        Button* buttons = AddButton(nullptr, "~Execute~", KEY_ENTER, 0, 0, BF_DEFAULT);
        Button* last = AddButton(buttons, "~Cancel~", KEY_ESC, 0, 0, 0);
        AddButton(last, "~F4~ Path List", KEY_F4, 0, 0, 0);
        Window* win = OpenDialog("Jump to directory", 65, 11, buttons);
        auto handler = [&](KeyCode key, char* field, int) -> KeyCode {
            if (key != KEY_F4)
                return key;
            std::string chosen = TrimRight(field);
            // The path list changes chosen only when another entry is picked, so an equal text
            // means the field needs no update.
            const std::string before = chosen;
            PickFromPathList(chosen);
            if (chosen == before)
                return 0;
            FillField(field, chosen);
            return KEY_END;
        };
        BeginForm(AttrField, AttrFieldActive, buttons, handler);
        // Linux paths: "/" and the punctuation their names carry; the case is kept.
        WinEditField(win, text.data(), 4, 2, "@C@S60@9@X$ (){}-_!@$&'#%~.:\\/+,;=[]");
        const KeyCode key = RunForm(1);
        CloseDialog(win);

        std::string target = TrimBlanks(text.data());
        if (key == KEY_ESC || target.empty()) {
            screen.Restore();
            return RC_CANCELLED;
        }
        if (target.starts_with('/')) {
            std::string os2Path;
            if (const APIRET rc = DosHostPathToOs2(target, os2Path)) {
                ErrorBox(static_cast<int>(rc), (target + "|lies on no drive").c_str(), 0);
                continue;
            }
            target = os2Path;
        }
        // The directory is changed before the drive is selected, so a path that fails leaves the
        // current drive as it was.
        if (const APIRET rc = DosChDir(target)) {
            ErrorBox(static_cast<int>(rc), target.c_str(), 0);
            continue;
        }
        std::uint16_t number = CurrentDrive();
        if (target.size() >= 2 && target[1] == ':') {
            // The letter becomes a drive number counted from 1: "d:" gives 'D', 68 - 64 = 4. A
            // path without a drive letter leaves *drive untouched and uses the current drive.
            number = static_cast<std::uint16_t>(UpperChar(target[0]) - 64);
            DosSelectDisk(number);
            if (drive)
                *drive = number;
        }
        // The directory reached, as a full path: a relative text would name another
        // directory when it is picked later.
        std::string dir;
        DosQCurDir(number, dir);
        // DosQCurDir gives the directory without drive or leading backslash. Drive 3 with
        // "OS2\DLL" becomes "C:\OS2\DLL", and an empty text for the root becomes "C:\".
        std::string reached(1, static_cast<char>('A' + number - 1));
        reached += ":\\";
        reached += dir;
        PathListAdd(reached);
        screen.Restore();
        return 0;
    }
}
