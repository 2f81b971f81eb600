// The form " File Find ".
//
// Layout, in columns of the box: labels begin two columns inside it; a field stands one
// column after its label and the next label three columns after that field. The size
// and attribute fields stand under their headings. Each date or time "to" field stands
// eight columns after its "from" field, the gap of the Last Access row reading "<=   <="
// so that the rows read from <= file <= to.
//
//   File Mask  : _______   Use Basepath:(X) ____________________________
//   Find String: ______________________   Ignore Case:(X)
//   Only Current Drive:(X)   Drives: __________________________
//   Min/Max File Size      Min/Max EA Size   Attributes
//   __________ __________   _____ _____       ____
//                          Date                          Time
//   Last Write :  .  .          .  .             .  .           .  .
//   Last Access:  .  .   <=   <=  .  .             .  .   <=   <=  .  .
//   Creation   :  .  .          .  .             .  .           .  .
#include <charconv>
#include <string>
#include <vector>

#include "base/format.h"
#include "console/console.h"
#include "disk/drives.h"
#include "find/find.h"
#include "help/help.h"
#include "ui/form.h"
#include "ui/hostpath.h"

namespace {

constexpr int BoxWidth = 70;
constexpr int BoxHeight = 18;
constexpr int FileSizeWidth = 10;
constexpr int EaSizeWidth = 5;

const char* const CheckBoxMask = "@L@!$ X";

// A number as the text of a number field: right-aligned, "0" for 0.
std::vector<char> NumberBuffer(std::uint64_t value, int width)
{
    std::string text = std::to_string(value);
    if (text.size() < static_cast<std::size_t>(width))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return FieldBuffer(text, static_cast<std::size_t>(width));
}

// The value of a number field (digits, blanks around them); 0 for a blank one.
std::uint64_t NumberOf(const std::vector<char>& buffer)
{
    std::string text(buffer.data());
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return 0;
    std::uint64_t value = 0;
    std::from_chars(text.data() + first, text.data() + text.size(), value);
    return value;
}

std::string Padded(std::string text, std::size_t length)
{
    PadTo(text, length);
    return text;
}

// The texts the form starts with that come from the system each time it opens.
void RefreshFromSystem(FindSpec& params, std::string& letters)
{
    std::string dir;
    DosQCurDir(0, dir);
    params.basePath = Padded("\\" + dir, FIND_PATH_LENGTH);
    DriveLetters(letters);
    std::string drives = letters;
    // Diskettes are searched only when the user types their letters in.
    for (std::size_t i = 0; i < 2 && i < drives.size(); ++i)
        if (drives[i] == 'A' || drives[i] == 'B')
            drives[i] = ' ';
    params.drives = Padded(drives, FIND_DRIVES_LENGTH);
    if (TrimRight(params.attributes).empty())
        params.attributes = Padded("SHRA", FIND_ATTR_LENGTH);
    params.mask = Padded(params.mask, FIND_MASK_LENGTH);
    params.findString = Padded(params.findString, FIND_STRING_LENGTH);
}

// One showing of the form; params take what was typed, whatever ended it.
KeyCode RunFindForm(FindSpec& params, const std::string& letters)
{
    std::vector<char> mask = FieldBuffer(params.mask, FIND_MASK_LENGTH);
    std::vector<char> useBase = FieldBuffer(params.useBasePath, 1);
    std::vector<char> base = FieldBuffer(params.basePath, FIND_PATH_LENGTH);
    std::vector<char> text = FieldBuffer(params.findString, FIND_STRING_LENGTH);
    std::vector<char> ignore = FieldBuffer(params.ignoreCase, 1);
    std::vector<char> onlyCurrent = FieldBuffer(params.onlyCurrentDrive, 1);
    std::vector<char> drives = FieldBuffer(params.drives, FIND_DRIVES_LENGTH);
    std::vector<char> minSize = NumberBuffer(params.minSize, FileSizeWidth);
    std::vector<char> maxSize = NumberBuffer(params.maxSize, FileSizeWidth);
    std::vector<char> minEa = NumberBuffer(params.minEaSize, EaSizeWidth);
    std::vector<char> maxEa = NumberBuffer(params.maxEaSize, EaSizeWidth);
    std::vector<char> attributes = FieldBuffer(params.attributes, FIND_ATTR_LENGTH);
    std::string* dateTexts[3][4] = {
        {&params.writtenFrom, &params.writtenTo, &params.writtenTimeFrom, &params.writtenTimeTo},
        {&params.accessedFrom, &params.accessedTo, &params.accessedTimeFrom, &params.accessedTimeTo},
        {&params.createdFrom, &params.createdTo, &params.createdTimeFrom, &params.createdTimeTo},
    };
    std::vector<char> dates[3][4];
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 4; ++f)
            dates[k][f] = FieldBuffer(*dateTexts[k][f], FIND_DATE_LENGTH);
    // Only the letters of drives that exist, and the blank, can be typed.
    const std::string drivesMask = "@!$ " + letters;

    Window* win = nullptr;
    WinAlloc(win);
    WinSetTitle(win, "File Find");  // drawn with a blank on each side
    win->width = BoxWidth;
    win->height = BoxHeight;
    win->flags = WF_SHADOW | WF_DOUBLE | WF_CENTER;
    win->attr = AttrWindow;
    win->buttonStyle = 4;
    WinOpen(win);
    WinDraw(win);

    const int row1 = 2, row2 = 4, row3 = 6, row4 = 8, row5 = 11;
    WinPutStr(win, "File Mask  :", row1, 2, AttrWindow);
    WinPutStr(win, "Use Basepath:( )", row1, 25, AttrWindow);
    WinPutStr(win, "Find String:", row2, 2, AttrWindow);
    WinPutStr(win, "Ignore Case:( )", row2, 40, AttrWindow);
    WinPutStr(win, "Only Current Drive:( )", row3, 2, AttrWindow);
    WinPutStr(win, "Drives:", row3, 27, AttrWindow);
    WinPutStr(win, "Min/Max File Size", row4, 2, AttrWindow);
    WinPutStr(win, "Min/Max EA Size", row4, 26, AttrWindow);
    WinPutStr(win, "Attributes", row4, 44, AttrWindow);
    WinPutStr(win, "Date", row5, 25, AttrWindow);
    WinPutStr(win, "Time", row5, 52, AttrWindow);
    static const char* const KindLabels[3] = {"Last Write :", "Last Access:", "Creation   :"};
    constexpr int DateCols[4] = {15, 31, 42, 58};
    for (int k = 0; k < 3; ++k)
        WinPutStr(win, KindLabels[k], row5 + 1 + k, 2, AttrWindow);
    WinPutStr(win, "<=   <=", row5 + 2, 24, AttrWindow);
    WinPutStr(win, "<=   <=", row5 + 2, 51, AttrWindow);

    // F1 opens the help at File Find; the form goes on as it was.
    auto help = [](KeyCode key, char*, int) -> KeyCode {
        if (key != KEY_F1)
            return key;
        ShowHelp(HELP_TOPIC_FIND);
        return 0;
    };
    BeginForm(AttrField, AttrFieldActive, nullptr, help);
    WinEditField(win, mask.data(), row1, 15, "@!@S7");
    WinEditField(win, useBase.data(), row1, 39, CheckBoxMask);
    // Typed letters keep their case: a host path ("/srv/Data") names its directory by
    // it; drive paths are found whatever their case.
    WinEditField(win, base.data(), row1, 42, "@C@S28");
    WinEditField(win, text.data(), row2, 15, "@S22");
    WinEditField(win, ignore.data(), row2, 53, CheckBoxMask);
    WinEditField(win, onlyCurrent.data(), row3, 22, CheckBoxMask);
    WinEditField(win, drives.data(), row3, 35, drivesMask.c_str());
    WinEditField(win, minSize.data(), row4 + 1, 2, "@N");
    WinEditField(win, maxSize.data(), row4 + 1, 13, "@N");
    WinEditField(win, minEa.data(), row4 + 1, 26, "@N");
    WinEditField(win, maxEa.data(), row4 + 1, 32, "@N");
    WinEditField(win, attributes.data(), row4 + 1, 44, "@!$HRSA ");
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 4; ++f)
            WinEditField(win, dates[k][f].data(), row5 + 1 + k, DateCols[f], f < 2 ? "@D" : "@T");
    const KeyCode key = RunForm(1);
    WinClose(win, 1);
    WinFree(win);

    params.mask = mask.data();
    params.useBasePath = useBase.data();
    params.basePath = base.data();
    params.findString = text.data();
    params.ignoreCase = ignore.data();
    params.onlyCurrentDrive = onlyCurrent.data();
    params.drives = drives.data();
    params.minSize = NumberOf(minSize);
    params.maxSize = NumberOf(maxSize);
    params.minEaSize = static_cast<std::uint32_t>(NumberOf(minEa));
    params.maxEaSize = static_cast<std::uint32_t>(NumberOf(maxEa));
    params.attributes = attributes.data();
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 4; ++f)
            *dateTexts[k][f] = dates[k][f].data();
    return key;
}

}  // namespace

int FileFindForm(FindSpec& params)
{
    std::string letters;
    RefreshFromSystem(params, letters);
    for (;;) {
        const KeyCode key = RunFindForm(params, letters);
        if (key == KEY_ESC || !IsChecked(params.useBasePath))
            return key;
        std::string base = TrimRight(params.basePath);
        // A host path on no drive has been explained in a box: the form comes back
        // with everything as typed.
        if (TakeHostPath(base) != 0)
            continue;
        params.basePath = Padded(base, FIND_PATH_LENGTH);
        return key;
    }
}
