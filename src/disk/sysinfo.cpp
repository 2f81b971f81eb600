// System-Info, the version box, the About box and the ASCII table.
#include "disk/sysinfo.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "base/config.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/shared.h"
#include "console/console.h"
#include "disk/diskspace.h"
#include "os2/dosproc.h"
#include "os2/vio.h"
#include "ui/box.h"
#include "ui/menu.h"

namespace {

constexpr int AsciiRows = 24;
constexpr int AsciiColumns = 11;
constexpr int AsciiColumnWidth = 7;
constexpr int ModeColumn = 71;

std::uint16_t CodePageNow()
{
    std::uint16_t codePage = 0;
    if (VioGetCp(0, codePage) != NO_ERROR)
        codePage = 0;
    return codePage;
}

std::uint64_t SysValue(std::uint16_t index)
{
    std::vector<std::uint64_t> values;
    if (DosQuerySysInfo(index, index, values) != NO_ERROR || values.empty())
        return 0;
    return values[0];
}

void DrawAsciiTable(bool hex, Button* keyBar, std::uint16_t codePage)
{
    ClearScreen(AttrPanel);
    for (int code = 0; code < 256; ++code) {
        const int row = code % AsciiRows;
        const int col = code / AsciiRows * AsciiColumnWidth;
        const std::string cell = AsciiCellText(code, hex);
        SetAttr(AttrHighlight);
        PutStrAt(cell.substr(0, 1), row, col);
        SetAttr(AttrPanel);
        PutStrAt(cell.substr(1), row, col + 1);
    }
    SetButtonStyle(4);
    LayoutButtons(keyBar, 0, 0, 0, BL_DISTRIBUTE);
    SetAttr(AttrPanel);
    PutStrAt("Codepage: " + (codePage ? FormatNumber(codePage, 3, NumPlain) : std::string("???")), 24, 0);
    PutField(hex ? "Hex" : "Dec Mode", 24, ModeColumn, 80 - ModeColumn);
}

}  // namespace

static_assert(AsciiRows * AsciiColumns >= 256, "the table holds every code");

SystemFigures CurrentSystemFigures()
{
    SystemFigures f;
    GInfoSeg* global = nullptr;
    LInfoSeg* local = nullptr;
    if (DosGetInfoSeg(global, local) == NO_ERROR && global) {
        f.majorVersion = global->uchMajorVersion;
        f.minorVersion = global->uchMinorVersion;
    }
    f.codePage = CodePageNow();
    // A configured swap file is the swapper; without one the host's swap space is.
    std::string configured;
    if (GetConfigValue(ConfigText, "Misc", "SwapPath", configured, 80, 0) == 0)
        f.swapperBytes = SwapFileSize();
    else
        f.swapperBytes = SysValue(QSV_SWAPTOTAL);
    f.memoryBytes = SysValue(QSV_TOTPHYSMEM);
    f.availableBytes = f.memoryBytes ? SysValue(QSV_TOTAVAILMEM) : 0;
    return f;
}

std::string SystemInfoText(const SystemFigures& f)
{
    std::string text = "System-Info||OS/2 Level: " + std::to_string(f.majorVersion / 10) + "." +
                       std::to_string(f.minorVersion);
    if (f.revision)
        text += f.revision;
    if (f.codePage)
        text += "||Code Page: " + std::to_string(f.codePage);
    if (f.swapperBytes)
        text += "||Swapper Size: " + FormatNumber(f.swapperBytes, 0, NumGrouped);
    if (f.memoryBytes) {
        text += "||Memory: " + FormatNumber(f.memoryBytes, 0, NumGrouped);
        text += "||Available: " + FormatNumber(f.availableBytes, 0, NumGrouped);
    }
    return text;
}

std::string AboutLineText(const std::string& retrieved)
{
    // "KYP2084:" - three letters, four digits, a colon.
    const bool prefixed = retrieved.size() >= 8 && retrieved[7] == ':' &&
                          std::isupper(static_cast<unsigned char>(retrieved[0])) &&
                          std::isupper(static_cast<unsigned char>(retrieved[1])) &&
                          std::isupper(static_cast<unsigned char>(retrieved[2])) &&
                          std::isdigit(static_cast<unsigned char>(retrieved[3])) &&
                          std::isdigit(static_cast<unsigned char>(retrieved[4])) &&
                          std::isdigit(static_cast<unsigned char>(retrieved[5])) &&
                          std::isdigit(static_cast<unsigned char>(retrieved[6]));
    return prefixed ? retrieved.substr(8) : retrieved;
}

std::string AsciiCellText(int code, bool hex)
{
    if (code <= 0 || code > 255)
        return std::string(5, ' ');
    char digits[8];
    std::snprintf(digits, sizeof digits, hex ? "%02X " : "%3d", code);
    return std::string(1, static_cast<char>(code)) + " " + digits;
}

void ShowSystemInfo()
{
    const std::string text = SystemInfoText(CurrentSystemFigures());
    MessageOK(text.c_str(), AttrWindow);
}

void ShowVersion()
{
    const std::string text = ProgramTitle + "||Service Level: " + ServiceLevel;
    MessageOK(text.c_str(), AttrWindow);
}

void ShowAbout()
{
    const std::uint8_t old = SetAttr(AttrWindow);
    ScreenCopy copy;
    MenuBarNormalClearKeys();
    BoxRect r;
    FormBox("", AttrWindow, 76, 17, r);
    for (int i = 0, number = MSG_ABOUT_FIRST; number <= MSG_ABOUT_LAST && i < r.bottom - r.top; ++number, ++i) {
        std::string text;
        if (GetMessageText(number, text, 511, MSGFILE_KYP) != 0)
            break;
        SetAttr(AttrWindow);
        PutField(AboutLineText(text), r.top + 2 + i, r.left + 2, r.right - r.left - 3);
    }
    // The framed button takes the rows above and below its label: the label goes on
    // the second row inside the frame, so that the button stays within the box.
    Button* ok = StdButtons(SB_OK, SB_OK, 4, r.bottom - 2, 0);
    WaitButton(ok);
    FreeButtons(ok);
    copy.Restore();
    SetAttr(old);
}

void ShowAsciiTable()
{
    ScreenCopy screen;
    // The table covers row 0, where the clock would write.
    const bool holdClock = DateTimeThreadId != 0 && DosSuspendThread(DateTimeThreadId) == NO_ERROR;
    const std::uint8_t old = GetAttr();
    const int cursorShown = ShowCursor(false);
    ClearKeyBar();
    Button* keyBar = AddButton(nullptr, "~ESC~ Cancel", KEY_ESC, 24, 0, 0);
    AddButton(keyBar, "~F2~ Toggle Hex/Decimal", KEY_F2, 24, 0, 0);
    const std::uint16_t codePage = CodePageNow();
    bool hex = false;
    DrawAsciiTable(hex, keyBar, codePage);
    // A clock tick already under way when the clock was held may still land on row 0:
    // the first pause draws the table once more.
    bool repaired = !holdClock;
    for (;;) {
        MouseEvent event{};
        KeyCode key = GetEvent("", event, repaired ? 0 : 300);
        if (!repaired && key == 0 && event.fs == 0) {
            repaired = true;
            DrawAsciiTable(hex, keyBar, codePage);
            continue;
        }
        if (key == 0)
            ButtonHit(keyBar, key, event);
        if (key == KEY_ESC || !Running)
            break;
        if (key == KEY_F2) {
            hex = !hex;
            DrawAsciiTable(hex, keyBar, codePage);
        }
    }
    FreeButtons(keyBar);
    ShowCursor(cursorShown != 0);
    SetAttr(old);
    // The bars come back with the screen; the mode's next GetCommand draws its own.
    screen.Restore();
    if (holdClock)
        DosResumeThread(DateTimeThreadId);
}

bool ShowSystemScreen(KeyCode key)
{
    switch (key) {
    case KEY_ALT_A: ShowAsciiTable(); return true;
    case KEY_CTRL_F12: ShowSystemInfo(); return true;
    case CMD_SERVICE_LEVEL: ShowVersion(); return true;
    case CMD_ABOUT: ShowAbout(); return true;
    default: return false;
    }
}
