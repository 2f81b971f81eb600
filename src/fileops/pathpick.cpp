/*
 * Two pickers fill a path buffer for the dialogs' target fields, and a separate test recognises
 * printer and serial port names. The tree picker is reached through a function pointer that starts
 * null, so it does nothing until one is set.
 */
#include "fileops/pathpick.h"

#include "base/format.h"
#include "base/pathlist.h"
#include "ui/listtable.h"

namespace {
void (*TreeDirectoryPicker)(std::string& buffer) = nullptr;
}

KeyCode PickFromPathList(std::string& buffer)
{
    PickDesc* desc = nullptr;
    PickDescCreate(desc);
    desc->title = "Path List";
    desc->width = 66;
    desc->height = 17;
    desc->maxEntries = static_cast<std::int16_t>(PATHLIST_ENTRIES);
    // PathList is read from index 1, while texts counts from 0, hence chosen - 1 below.
    for (std::size_t i = 1; i <= PATHLIST_ENTRIES && !PathList[i].empty(); ++i)
        PickDescAddText(*desc, PathList[i]);
    const int chosen = PickList(*desc);
    if (chosen >= 1 && chosen <= static_cast<int>(desc->texts.size()))
        buffer = desc->texts[static_cast<std::size_t>(chosen - 1)];
    const KeyCode key = desc->lastKey;
    PickDescFree(desc);
    return key;
}

void PickTreeDirectory(std::string& buffer)
{
    if (TreeDirectoryPicker)
        TreeDirectoryPicker(buffer);
}

void SetTreeDirectoryPicker(void (*picker)(std::string& buffer)) { TreeDirectoryPicker = picker; }

int IsDeviceName(const std::string& name)
{
    // "com1" becomes "_COM1_", six characters, and is found in Ports; an empty name gives "__" and
    // fails the size test.
    std::string probe = "_" + name + "_";
    UpperText(probe);
    static const std::string Printers = "_LPT1_LPT2_LPT3_LPT4_LPT5_LPT6_LPT7_LPT8_LPT9_";
    static const std::string Ports = "_COM1_COM2_COM3_COM4_COM5_COM6_COM7_COM8_COM9_";
    // "_" cannot be part of a device name, so a longer name never matches inside them.
    return probe.size() == 6 && (Printers.find(probe) != std::string::npos || Ports.find(probe) != std::string::npos)
               ? 1
               : 0;
}
