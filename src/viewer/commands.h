// The file panel's rows of the viewer: V (the cursor entry), Ctrl+V (the marked files
// one after the other) and Ctrl+F (the text in the marked files, each hit in the
// viewer).
#pragma once

#include <string>

#include "panel/commands.h"

CommandTable ViewerCommands();

// The cursor entry's file in the viewer from its start, the screen put back afterwards;
// an archive is listed instead (ListArchive); a file that cannot be opened (a directory
// too) shows the error box with its name.
void ViewEntry(const std::string& name);
