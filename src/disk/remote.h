// Remote drives: a free drive letter attached to a resource of a remote file system
// through the driver that serves it (DosFSAttach: SSHFS, LAN or CIFS, NFS, LOCAL), and
// detached again. The layer runs the helpers so that none can prompt, and an attach
// gives up after about 15 s; the commands show what the layer answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The attach dialog's texts, kept for the run and offered again: the driver name (set
// to "LAN" when empty at the start of the dialog) and the remote name last attached,
// with a nickname resolved. A remote name that carries a password is never kept.
extern std::string AttachFsdName;
extern std::string AttachSharedName;
constexpr std::size_t ATTACH_FSD_LENGTH = 40;
constexpr std::size_t ATTACH_SHARED_LENGTH = 60;

// J: the dialog "Assign Drive To Remote File System" (driver, drive letter from the
// free ones from C: on, shared name or a nickname of section "Nicknames"), then the
// attach. The new drive becomes current and its number goes to drive. Returns 0; 1
// when cancelled or no letter is free (message 2117); otherwise the system's code,
// shown in the error box.
int AttachDrive(std::uint16_t& drive);
// K: the drive box " Detach Drive " until a drive is detached or Esc. A drive chosen
// while current is left first for the boot drive (another drive when that is the one
// chosen or gone), whose number goes to drive. A detached drive's tree and state are
// forgotten. Returns 0, or the result of the last attempt (1 when none was made).
int DetachDrive(std::uint16_t& drive);

// The attach data of one remote name: a 16-bit count (1), the name, a zero byte.
std::string AttachData(const std::string& remoteName);
// Whether a remote name holds a password: "user:secret@host:/path",
// "\\user%secret@server\share", "sftp://user:secret@host/".
bool NameCarriesPassword(const std::string& name);
// The letters from C: to Z: whose bit in the drive map is clear, in order.
std::string UnassignedLetters(std::uint32_t driveMap);
