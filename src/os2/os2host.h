// What the rest of src/os2 needs from the file-system side of the layer: the errno
// table, the drive table with its host roots and devices, and the translation between
// OS/2 paths and host paths. Only src/os2 includes this header.
#pragma once

#include <cstdint>
#include <string>

#include "os2/os2def.h"

// The one errno table of the layer. pathContext: the error concerns a directory or
// the path leading to the object (ENOENT gives 3 instead of 2, EEXIST 5 instead of 80).
APIRET Os2ErrorFromErrno(int err, bool pathContext);

// One drive of the table. root is the host directory the drive's "\" stands for.
struct DriveInfo {
    std::uint16_t drive = 0;   // 1 = A: .. 26 = Z:
    std::string root;          // host path, no trailing slash ("/" for the host root)
    std::string device;        // raw device or image file for sector access, may be empty
    std::string label;         // label given by the table, may be empty
    std::string fsdName;       // driver that attached the drive ("LOCAL", "SSHFS", ...), empty for table drives
    std::string remoteData;    // remote name of an attached drive
    bool attached = false;     // made by DosFSAttach during this run
};
// 15 when the letter is not mapped.
APIRET Os2QueryDrive(std::uint16_t drive, DriveInfo& info);
// The drive holding the host's "/" (else the first drive of the table, else the first
// mapped drive); 0 when none is mapped.
std::uint16_t Os2BootDrive();
// Unmounts everything DosFSAttach mounted in this run and removes the private mount
// directories: the process is ending (exit, DosExit, an end signal). A mount still in
// use is detached lazily. Calling it again does nothing.
void Os2ReleaseAttachments();

// OS/2 path (relative ones against the drive's current directory) to the host path
// of the object it names; the object need not exist, its directory must.
APIRET Os2HostPath(const std::string& os2Path, std::string& hostPath);
// Host path to the OS/2 path of the drive whose root is its longest prefix; 3 when
// the path lies outside every drive.
APIRET Os2PathFromHost(const std::string& hostPath, std::string& os2Path);
// Host path of the current directory of the current drive (where child programs start).
std::string Os2CurrentHostDirectory();
