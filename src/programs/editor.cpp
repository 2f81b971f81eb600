// The external editor: its command, the call on a file and the Name of Editor dialog.
#include "programs/editor.h"

#include <vector>

#include "base/config.h"
#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dossession.h"
#include "programs/exec.h"
#include "ui/box.h"
#include "ui/form.h"

std::string EditorCommand;
int EditorSessionMode = 0;

namespace {

constexpr std::uint64_t LargeFileBytes = 500000;

std::string KypEdit()
{
    std::string value;
    if (GetEnvValue("KYPEDIT", value) != 0)
        return {};
    // The value is cut to the length of the dialog's field, so a command from the environment fits
    // when it is offered for editing.
    return TrimBlanks(value).substr(0, EDITOR_TEXT);
}

// "Filesize greater than 500 KB||Continue loading ?" with Yes and No.
bool LoadLargeFile()
{
    ScreenCopy screen;
    BoxRect r;
    FormBox("Filesize greater than 500 KB||Continue loading ?", AttrWindow, 44, 11, r);
    Button* buttons = StdButtons(SB_YES | SB_NO, SB_YES, 4, r.bottom - 3, r.left);
    const KeyCode key = WaitButton(buttons);
    FreeButtons(buttons);
    screen.Restore();
    return key == 'Y';
}

}  // namespace

void ResetEditor()
{
    EditorCommand.clear();
    EditorSessionMode = 0;
}

EditorCall ParseEditorCommand(const std::string& command)
{
    EditorCall call;
    std::vector<std::string> words = SplitArguments(command);
    bool fs = false, win = false, pm = false;
    // Words are taken off the end until one is not a switch, and the first word is never taken.
    // "q.exe /x /win /PM" leaves program q.exe, arguments "/x" and mode 3; in "vim /fs -n" the /fs
    // stays an argument because -n follows it.
    while (words.size() > 1) {
        std::string word = words.back();
        UpperText(word);
        if (word == "/FS")
            fs = true;
        else if (word == "/WIN")
            win = true;
        else if (word == "/PM")
            pm = true;
        else
            break;
        words.pop_back();
    }
    call.mode = pm ? 3 : win ? 2 : fs ? 1 : 0;
    if (words.empty())
        return call;
    call.program = words.front();
    // SplitArguments has removed the grouping, so each word is quoted again before it is joined,
    // or a word with a blank would fall apart.
    for (std::size_t i = 1; i < words.size(); ++i)
        AppendArgument(call.arguments, QuoteArgument(words[i]));
    return call;
}

const std::string& EditorCommandForRun()
{
    // The first source with a text wins and is stored, so later calls skip the search until
    // EditorCommand is emptied again.
    if (EditorCommand.empty())
        EditorCommand = KypEdit();
    if (EditorCommand.empty())
        EditorCommand = TrimBlanks(ConfigEditorLine());
    if (EditorCommand.empty())
        EditorCommand = "E.EXE /PM";
    return EditorCommand;
}

int CallEditor(const std::string& fileName, std::uint64_t size, bool* waited)
{
    if (waited)
        *waited = false;
    // Exactly 500000 bytes still opens without the question. Declining returns 0, just as a
    // started editor does.
    if (size > LargeFileBytes && !LoadLargeFile())
        return 0;
    const EditorCall call = ParseEditorCommand(EditorCommandForRun());
    // The mode doubles as the screen choice for StartProgram: 1 equals SCREEN_FULL, and
    // PlanSession treats every other value alike. The editor is always a related session, whatever
    // ExecRelated says.
    EditorSessionMode = call.mode;
    std::string arguments = call.arguments;
    if (!fileName.empty())
        AppendArgument(arguments, QuoteArgument(fileName));
    ScreenCopy screen;
    // Mode 1 asks for full screen; the others take the default, which is windowed for
    // the text programs editors are.
    StartProgram(call.program, arguments, EditorSessionMode, 1, waited);
    screen.Restore();
    return 0;
}

void SpecifyEditor()
{
    // The KYPEDIT text is only shown as a preset here. It is not stored until the dialog is
    // confirmed, so Esc leaves an empty EditorCommand empty.
    std::string preset = EditorCommand.empty() ? KypEdit() : EditorCommand;
    std::vector<char> text = FieldBuffer(preset, EDITOR_TEXT);

    Window* win = OpenDialog("Specify Editor", 74, 10, StdButtonsUnplaced(SB_EXECUTE | SB_CANCEL, SB_EXECUTE));
    WinPutStr(win, "Name: ", 2, 4, AttrWindow);
    WinPutCentered(win, "** You can specify editor's name and sessiontype in the environment **", 4, AttrWindow);
    WinPutCentered(win, "Example : SET KYPEDIT=Q.EXE {/FS, /WIN, /PM}", 5, AttrWindow);
    BeginForm(AttrField, AttrFieldActive, win->buttons, nullptr);
    WinEditField(win, text.data(), 2, 10, "@S60");
    const KeyCode key = RunForm(1);
    Button* buttons = win->buttons;
    WinClose(win, 1);
    WinFree(win);
    FreeButtons(buttons);
    // Confirming a blank field empties the command, which makes EditorCommandForRun search its
    // sources again on the next call.
    if (key != KEY_ESC)
        EditorCommand = TrimBlanks(text.data());
}
