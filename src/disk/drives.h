// The small drive services every mode shares: the existing drive letters, a one-line
// description of a drive (its file-system driver, then its volume label or remote
// name), the drive selection box, Log another Disk and Change Volume Label.
//
// Drive numbers are 1 (A:) to 26 (Z:); the letter is the number plus 64. A failed
// access is remembered in DriveLastError, so that the drive box lists it as
// "???    SYS nn" instead of touching the drive again.
#pragma once

#include <cstdint>
#include <string>

#include "base/shared.h"  // CurrentDrive

// The result of the last access check of each drive (0 = ready), by drive number;
// written by Log another Disk and DriveDescription, read by the drive box.
extern std::uint16_t DriveLastError[27];

// The letters of all existing drives ("CDE"), in alphabetical order.

void DriveLetters(std::string& letters);

// The file-system driver serving the drive ("EXT4", "LOCAL", "SSHFS", ...), from the
// attached-file-system query at level 1. Returns the system's code; an error is also
// shown in the error box.
std::uint16_t FSDName(char letter, std::string& name);

// Offset in a description where the volume label or remote name begins.
constexpr int DescriptionTextColumn = 7;
// "(EXT4) " and the volume label; "(SSHF) " and the remote name, cut with " ..." from
// character 24 when it is longer than 21 characters; "       Not Ready ?" when the query
// fails (the result goes to the drive's lastError). Returns DescriptionTextColumn, the
// offset past the driver name.
int DriveDescription(char letter, std::string& text);

// Forms of DriveBox.
enum : int {
    DRIVEBOX_ALL = 1,     // every drive from A:
    DRIVEBOX_FROM_C = 2,  // from C: on
};
// Lets the user choose a drive: a box with title listing the drives (one column of 40
// while fewer than 14, else two columns in a box of 70 x 20), each with its
// description; A: and B: are never accessed here. A letter of a listed drive or a
// click on its line chooses it. Returns the upper-case letter, or 27 for Esc.
int DriveBox(const char* title, int form);

// Key L: the box " Set Current Drive " until a drive is chosen that answers (its volume
// label can be read; having none is fine); that drive becomes current and its number is
// stored through drive. A drive that fails shows the error box and the box comes back.
// Returns 0, or RC_CANCELLED.
int LogAnotherDisk(std::uint16_t& drive);

// Alt+L: asks for a new label for the drive (1..26), preset with its volumeLabel, and
// sets it. Returns the system's result of the set call, or 27 when cancelled.
int ChangeVolumeLabel(std::uint16_t drive);

// A drive's directory tree belongs to the tree view. What changes a drive under it (a
// quick format, a detach) asks for the drive's (1..26) tree to be forgotten, so that
// the tree is read afresh when it is next wanted; the tree installs its routine when
// the program joins its subsystems. Without one nothing happens.
void ForgetDriveTree(std::uint16_t drive);
void SetDriveTreeForgetter(void (*forget)(std::uint16_t drive));

// The disk subsystem's state as at start-up: no access failed yet, the attach dialog's
// names empty. The installed tree routine stays.
void ResetDisk();
