// The help viewer: the help text KYP.HLP, found along DPATH and then PATH (the current
// directory first in each), read whole into a full-screen table list of one text
// column. The user scrolls it, searches it (F, N), follows the text of a line to its
// next place (Enter: from a topic of the contents to the topic), marks lines (Space),
// jumps between the marks (Tab, Shift+Tab) and prints them (P). The viewer saves the
// whole screen and puts it back when it ends; nothing it allocates outlives the call.
//
// Topics: a line that starts with three double lines (0xCD), a blank, the topic's
// number and its title is the topic's heading ("═══ 4  The file panel ═══"). The
// contents name each topic by its number and title, so Enter on a contents line finds
// the heading.
//
// F1 of a mode: the mode's loop calls ShowHelp with its topic when it reads KEY_F1 (the
// key itself, or the " Help Screen   F1" entry of its Help menu, which returns the
// same code), e.g.
//     case KEY_F1: ShowHelp(HELP_TOPIC_TREE); break;
// and goes on with its own screen, which is as it was.
#pragma once

#include "panel/commands.h"

struct ListTable;

// Topics of KYP.HLP whose modes and boxes open the help at them.
inline constexpr const char* HELP_TOPIC_HELP = "Using the help";
inline constexpr const char* HELP_TOPIC_FILE_PANEL = "The file panel";
inline constexpr const char* HELP_TOPIC_COPY = "Copy, move and get";
inline constexpr const char* HELP_TOPIC_FILE_COMMANDS = "Delete, rename, attributes and case";
inline constexpr const char* HELP_TOPIC_COMPARE = "Comparing files";
inline constexpr const char* HELP_TOPIC_TREE = "The directory tree";
inline constexpr const char* HELP_TOPIC_TREE_FILES = "Tree files";
inline constexpr const char* HELP_TOPIC_DIR_LIST = "The directory list";
inline constexpr const char* HELP_TOPIC_VIEWER = "The file viewer";
inline constexpr const char* HELP_TOPIC_HEX_EDIT = "The hex editor";
inline constexpr const char* HELP_TOPIC_ARCHIVE = "Archive listing";
inline constexpr const char* HELP_TOPIC_FIND = "File Find";
inline constexpr const char* HELP_TOPIC_EA = "Extended attributes";
inline constexpr const char* HELP_TOPIC_PROGRAMS = "Starting programs";
inline constexpr const char* HELP_TOPIC_EDITOR = "The external editor";
inline constexpr const char* HELP_TOPIC_DRIVES = "Drives and volume labels";
inline constexpr const char* HELP_TOPIC_DISK_SPACE = "The disk space monitor";
inline constexpr const char* HELP_TOPIC_FORMAT = "Quick floppy formatting";
inline constexpr const char* HELP_TOPIC_REMOTE = "Remote drives";
inline constexpr const char* HELP_TOPIC_SYSINFO = "System info and the ASCII table";

// Shows the help text until Esc, the bar on the heading of topic (its title, without
// regard to case; null, empty or not found: the first line). The screen is the same
// afterwards. A help file that is missing or cannot be opened shows the error box and
// nothing else.
void ShowHelp(const char* topic = nullptr);

// Moves the bar to the nearest marked row after (direction +1) or before (-1) start;
// a row outside the page becomes the top row. 1 when one was found, else 0 (the bar
// stays).
int NextMarkedRow(ListTable& list, int start, int direction);

// The row of topic's heading in a list of help lines, or -1.
int HelpTopicRow(const ListTable& list, const char* topic);

// The file panel's row of F1.
CommandTable HelpCommands();
