// The two read-only displays of extended attributes: the EA viewer (every EA of a file
// or directory with its name, size, type, critical flag and value in hexadecimal or as
// characters) and the Extended File Info box (a file's sizes, attributes, dates and
// application type). Both save the screen they cover and put it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"

// The EA viewer for path (any file or directory; a path with its drive letter, as the
// tree view passes it, or one relative to the current directory). A path without EAs
// shows message 2112; a failed read shows the error box with the path.
void ShowEAs(const std::string& path);

// The Extended File Info box of the file fileName (as the file panel holds it: a name
// in the current directory or a full path). Returns the result of the application-type
// query (DosQAppType), or the code of the failed directory search (then shown in the
// error box with the name).
APIRET ShowFileInfo(const std::string& fileName);

// ---- The texts behind the displays ---------------------------------------------------

// The most value bytes a data line shows: in hexadecimal (three columns each) and as
// characters. More are followed by " ...".
constexpr std::size_t EaHexBytesShown = 21000;
constexpr std::size_t EaCharBytesShown = 65500;

// The text of the type word that starts an EA value ("Length preceded ASCII" for
// 0xFFFD); "Unknown EA type" for any other word and for a value shorter than a word.
std::string EaTypeText(const std::vector<std::uint8_t>& value);
// An EA name as the screen can show it: the host keeps names in UTF-8, so characters of
// the code page are shown as such; any other byte (and a control character) as "\x"
// and two hexadecimal digits, so that no name is shown as another or as nothing.
std::string EaNameText(std::string_view name);
// The viewer's five lines per EA, in list order: "NAME: ", "SIZE: " (the entry length,
// 5 + name + value bytes), "TYPE: " ("(Critical EA)" from column 40 for a critical
// EA), "DATA: " (hexadecimal when hexMode is 1, else characters, a zero byte as a
// blank), and an empty line.
std::vector<std::string> EaLines(const FeaList& eas, int hexMode);
// The viewer's title (" EA Data: " and the path in at most 60 characters) and its
// information line (" EA Count:", "   EA Length:" and " Bytes").
std::string EaViewerTitle(const std::string& path);
std::string EaInfoLine(const FeaList& eas);

// The application type as the Extended File Info box names it ("Not Specified" for 0,
// "PM-Window", "Window Compatible", "Family Application", ... one after another).
std::string AppTypeText(std::uint16_t appType);
// The attribute letters of the box, in the order d s h r a.
std::string AttributeLetters(std::uint16_t attr);
// The box's lines for a file found as found; the last two only when appKnown (the
// application-type query succeeded with appType).
std::vector<std::string> FileInfoLines(const std::string& fileName, const FileFindBuf& found, bool appKnown,
                                       std::uint16_t appType);
