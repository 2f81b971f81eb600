// What the target fields of the copy, move, compare and jump dialogs share: the path
// list as a pick list, the tree as a directory picker, and the device-name test.
#pragma once

#include <string>

#include "console/keys.h"

// A pick list titled "Path List" (66 x 17) of the path list's entries up to the first
// blank one. Enter copies the chosen path into buffer; Esc leaves it as it was.
// Returns the key that closed the list.
KeyCode PickFromPathList(std::string& buffer);
// The tree view as a directory picker: the chosen directory goes into buffer, which is
// left as it was when nothing is chosen. Without a picker installed nothing happens.
void PickTreeDirectory(std::string& buffer);
// The tree installs its picker here when the program joins its subsystems.
void SetTreeDirectoryPicker(void (*picker)(std::string& buffer));
// 1 for a bare device name LPT1 to LPT9 or COM1 to COM9 (any case), else 0.
int IsDeviceName(const std::string& name);
