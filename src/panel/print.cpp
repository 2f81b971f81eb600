// The print file of the file list: one line per entry (or per marked entry) with its
// date, time, EA size, size, attributes and name, each ended by CR LF.
#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "panel/commands.h"
#include "panel/entries.h"
#include "ui/box.h"
#include "ui/form.h"
#include "ui/hostpath.h"

namespace {

// Each flag has a fixed place and a dot when absent, so the text is always six characters: an
// archived directory without EAs gives "d...a.". The last place comes from the EA size, not from
// an attribute bit.
std::string AttributeText(const FileEntry& e)
{
    std::string text = "......";
    if (e.attr & FILE_DIRECTORY) text[0] = 'd';
    if (e.attr & FILE_SYSTEM) text[1] = 's';
    if (e.attr & FILE_HIDDEN) text[2] = 'h';
    if (e.attr & FILE_READONLY) text[3] = 'r';
    if (e.attr & FILE_ARCHIVED) text[4] = 'a';
    if (e.eaSize != 0) text[5] = 'x';
    return text;
}

// The panel is read again, keeping marks and cursor, only after a result of 0; a cancelled or
// failed print leaves it alone.
void PrintAndReread(int onlyMarked)
{
    PanelState& p = ActivePanelState();
    if (p.entries && PrintFileList(*p.entries, p.count, onlyMarked) == 0) {
        RememberCursor = true;
        RereadKeepingMarks();
    }
}

}  // namespace

std::string PrintLine(const FileEntry& e)
{
    std::string line = FormatDate(e.written.date, 0);
    line += "  ";
    line += FormatTime(e.written.time);
    line += " ";
    line += FormatNumber(e.eaSize, 5, NumGrouped);
    line += "  ";
    line += FormatNumber(e.size, 10, NumGrouped);
    line += "  ";
    line += AttributeText(e);
    // Both variants are three characters wide, so names start in the same column for files and
    // directories.
    line += (e.attr & FILE_DIRECTORY) ? "  \\" : "   ";
    line += EntryName(e);
    return line;
}

// Returns 0 when the loop ran to its end, otherwise the dialog's, the host path's or the system's
// code. A write error the user chose to pass over still counts as 0.
int PrintFileList(EntryArray& entries, int count, int onlyMarked)
{
    ScreenCopy screen;
    std::vector<char> text = FieldBuffer(PrintFileName, 260);
    const int rc = InputDialog(text.data(), 50, "@B@C", "Print file:", "");
    // The code -1 is let through so that the blank name is stored before the function leaves.
    if (rc != 0 && rc != -1) {
        screen.Restore();
        return rc;
    }
    PrintFileName = text.data();
    if (rc == -1) {  // Enter on a blank name: there is nothing to create
        screen.Restore();
        return KEY_ENTER;
    }
    // A host path names its file on the drive that holds it; the name typed is kept.
    std::string fileName = TrimRight(PrintFileName);
    if (const int hostRc = TakeHostPath(fileName); hostRc != 0) {
        screen.Restore();
        return hostRc;
    }
    ShowMessage("Creating Printfile", AttrWindow, 0, 0);
    HFILE file = 0;
    std::uint16_t action = 0;
    // An existing file of that name is replaced without a question, and others can neither read
    // nor write it while it is open.
    APIRET orc = DosOpen(fileName, file, action, 0, 0,
                         OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                         OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE);
    if (orc != NO_ERROR) {
        ErrorBox(orc, fileName.c_str(), 0);
        screen.Restore();
        return orc;
    }
    int result = 0;
    for (int i = 1; i <= count; ++i) {
        const FileEntry& e = entries[i];
        // Slots without a name are skipped whether or not only marked entries are wanted.
        if (!e.name || (onlyMarked && !e.marked))
            continue;
        const std::string line = PrintLine(e) + "\r\n";
        std::uint32_t written = 0;
        APIRET wrc = DosWrite(file, line.data(), static_cast<std::uint32_t>(line.size()), written);
        // On a full disk DosWrite can report success with fewer bytes written, so the count has to
        // be compared as well.
        if (wrc == NO_ERROR && written != line.size())
            wrc = ERROR_DISK_FULL;
        if (wrc != NO_ERROR) {
            // Yes goes on with the next entry and does not repeat the failed line; any other
            // answer ends the loop, and the file is still closed below.
            if (ErrorBox(wrc, "DosWrite()", EB_CONTINUE) != 'Y') {
                result = wrc;
                break;
            }
        }
    }
    DosClose(file);
    screen.Restore();
    return result;
}

void PrintListCommand() { PrintAndReread(0); }
void PrintMarkedCommand() { PrintAndReread(1); }
