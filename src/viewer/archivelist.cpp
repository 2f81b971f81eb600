// The archive listing on the screen: the file opened once, recognised and walked by the
// readers of archive.h through the same handle, the lines shown in a pick list whose key
// routine adds the viewer; the handle stays open until the list closes.
#include "viewer/archivelist.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "base/format.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "ui/box.h"
#include "ui/listtable.h"
#include "ui/menu.h"
#include "ui/progress.h"
#include "viewer/archive.h"
#include "viewer/view.h"

namespace {

constexpr std::int16_t LIST_WIDTH = 74;
constexpr std::int16_t LIST_HEIGHT = 18;
constexpr std::size_t FOOTER_NAME_LENGTH = LIST_WIDTH - 18;
constexpr std::uint16_t LIST_OPTIONS = LO_FRAME | LO_SHADOW | LO_HBAR | LO_VBAR | LO_FIND | LO_SCROLL;  // 0x14E1

// One listing: what the list's key routine needs while the list is shown.
struct ArchiveListState {
    std::string archiveName;           // as the caller gave it
    HFILE archiveHandle = 0;           // open while the list is shown; the viewer reads it too
    std::uint64_t archiveViewPos = 0;  // where the viewer opened from the list starts
};

// Reads of the readers through the open handle; the handle's position is theirs until
// the list is shown.
ArchiveSource HandleSource(HFILE file, std::uint64_t size)
{
    ArchiveSource source;
    source.size = size;
    source.read = [file](std::uint64_t offset, void* buffer, std::uint32_t length, std::uint32_t& got) -> APIRET {
        got = 0;
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return ERROR_SEEK;
        std::uint64_t at = 0;
        if (const APIRET rc = DosChgFilePtr(file, static_cast<std::int64_t>(offset), FILE_BEGIN, at))
            return rc;
        return DosRead(file, buffer, length, got);
    };
    return source;
}

// The key routine of the list; keys it leaves alone go on to the list engine.
void ArchiveListKey(ArchiveListState& state, ListTable& list, KeyCode& key)
{
    switch (key) {
    case KEY_ESC:
        list.state = LS_LEAVE;
        break;
    case 'F':
    case 'N':
        ListFind(list, key == 'F' ? 1 : 0);
        key = 0;
        break;
    case 'P':
        ListPrint(list, 0);
        key = 0;
        break;
    case 'V': {
        // The archive's bytes as they are: hex for this opening only, so that the
        // viewer of the file panel keeps the presentation the user chose there.
        ScreenCopy screen;
        const bool hex = HexMode;
        HexMode = true;
        ViewFile(state.archiveHandle, state.archiveName, state.archiveViewPos, 0);
        HexMode = hex;
        screen.Restore();
        key = 0;
        break;
    }
    default:
        break;
    }
}

Button* ArchiveKeyBar()
{
    Button* first = AddEscKey(nullptr);
    Button* last = AddButton(first, "~HOME~", KEY_HOME, 24, 0, 0);
    last = AddButton(last, "~END~", KEY_END, 24, 0, 0);
    last = AddFindKey(last);
    last = AddNextFindKey(last);
    last = AddPrintKey(last);
    AddButton(last, "~View in dump mode", 'V', 24, 0, 0);
    return first;
}

// The lines of the list: the head lines, a line per member, and the damage line of a
// walk that stopped early (a cut list must not look complete).
std::vector<std::string> ListLines(const std::string& name, const ArchiveListing& listing)
{
    std::vector<std::string> lines = ArchiveHeadLines(name, listing);
    lines.reserve(lines.size() + listing.members.size() + 1);
    for (const ArchiveMember& member : listing.members)
        lines.push_back(ArchiveLine(member));
    if (listing.damaged)
        lines.push_back(ArchiveDamageLine(listing));
    return lines;
}

// Reads the members of the recognised archive and shows them. 1 when shown; 0 when the
// structure could not be read (the user was told; the viewer follows).
int ShowArchiveEntries(ArchiveListState& state, std::uint64_t size, int kind)
{
    const ArchiveSource source = HandleSource(state.archiveHandle, size);
    int result = 0;
    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    {
        ArchiveListing listing;
        const APIRET rc = ReadArchiveEntries(source, kind, listing);
        if (rc == ERROR_INVALID_DATA) {
            DosBeep(1000, 10);
            const std::string text = "Can't read archive structure||" + state.archiveName;
            MessageOK(text.c_str(), AttrError);
        } else if (rc != NO_ERROR) {
            ErrorBox(static_cast<int>(rc), state.archiveName.c_str(), 0);
        } else {
            desc->texts = ListLines(state.archiveName, listing);
            result = 1;
        }
    }
    if (result == 1) {
        desc->keyBar = ArchiveKeyBar();
        desc->width = LIST_WIDTH;
        desc->height = LIST_HEIGHT;
        // The list grows with the archive; only the count's own range bounds it.
        desc->maxEntries = static_cast<std::int32_t>(
            std::min<std::size_t>(desc->texts.size(), std::numeric_limits<std::int32_t>::max()));
        desc->headerLines = 1;
        desc->footerLines = 1;
        desc->listOptions = LIST_OPTIONS;
        desc->heading = " Org. Size   Arc. Size      Last Write";
        desc->footer = " Archive: " + ShortenPath(state.archiveName, FOOTER_NAME_LENGTH);
        desc->keyHook = [&state](ListTable& list, KeyCode& key, MouseEvent&) { ArchiveListKey(state, list, key); };
        PickList(*desc);
    }
    PickDescFree(desc);
    return result;
}

}  // namespace

int ListArchive(const std::string& name)
{
    ArchiveListState state;
    state.archiveName = name;
    state.archiveViewPos = 0;
    bool empty = false;
    if (const APIRET rc = OpenViewedFile(name, state.archiveHandle, empty)) {
        ErrorBox(static_cast<int>(rc), name.c_str(), 0);
        return -1;
    }
    if (empty)
        return 0;  // nothing to recognise; the viewer shows the empty file
    FileStatus status;
    APIRET rc = DosQFileInfo(state.archiveHandle, 1, status);
    int result = 0;
    if (rc == NO_ERROR) {
        ScreenCopy screen;
        const ArchiveSource source = HandleSource(state.archiveHandle, status.cbFile);
        const int kind = RecognizeArchive(source);
        if (kind != ArcNone) {
            ShowPleaseWait("Reading Entries  ", AttrWindow);
            result = ShowArchiveEntries(state, status.cbFile, kind);
        }
        screen.Restore();
    }
    DosClose(state.archiveHandle);
    return result;
}
