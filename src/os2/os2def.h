// Base types and result codes of the OS/2 calls that src/os2/ provides.
// Every call returns an APIRET: 0 on success, else an OS/2 error number.
#pragma once

#include <cstdint>
#include <string>

using APIRET = std::uint16_t;

// OS/2 result codes the layer returns. The numbers are those of OS/2.
enum : APIRET {
    // The enum is unscoped with APIRET as its underlying type, so these names can be returned and
    // compared as plain numbers without a cast.
    NO_ERROR = 0,
    ERROR_INVALID_FUNCTION = 1,
    // Os2ErrorFromErrno gives this for ENOENT on the object itself, and ERROR_PATH_NOT_FOUND when
    // its pathContext is true.
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    // TermStart also returns this when the real terminal cannot be opened, for example when
    // standard input is no terminal.
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_ACCESS = 12,
    ERROR_INVALID_DATA = 13,
    ERROR_INVALID_DRIVE = 15,
    ERROR_CURRENT_DIRECTORY = 16,
    ERROR_NOT_SAME_DEVICE = 17,
    ERROR_NO_MORE_FILES = 18,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_CRC = 23,
    ERROR_SEEK = 25,
    ERROR_NOT_DOS_DISK = 26,
    ERROR_SECTOR_NOT_FOUND = 27,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_BAD_NETPATH = 53,
    ERROR_NETWORK_BUSY = 54,
    ERROR_DEV_NOT_EXIST = 55,
    ERROR_NETWORK_ACCESS_DENIED = 65,
    ERROR_BAD_NET_NAME = 67,
    // EEXIST becomes this code, or ERROR_ACCESS_DENIED when the error concerns a directory.
    ERROR_FILE_EXISTS = 80,
    ERROR_CANNOT_MAKE = 82,
    ERROR_ALREADY_ASSIGNED = 85,
    ERROR_INVALID_PASSWORD = 86,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_NET_WRITE_FAULT = 88,
    ERROR_INTERRUPT = 95,
    ERROR_DRIVE_LOCKED = 108,
    ERROR_BROKEN_PIPE = 109,
    ERROR_OPEN_FAILED = 110,
    ERROR_BUFFER_OVERFLOW = 111,
    ERROR_DISK_FULL = 112,
    ERROR_NO_MORE_SEARCH_HANDLES = 113,
    ERROR_INVALID_TARGET_HANDLE = 114,
    ERROR_SEM_TIMEOUT = 121,
    ERROR_INSUFFICIENT_BUFFER = 122,
    ERROR_INVALID_NAME = 123,
    ERROR_INVALID_LEVEL = 124,
    ERROR_NO_VOLUME_LABEL = 125,
    ERROR_NEGATIVE_SEEK = 131,
    ERROR_SEEK_ON_DEVICE = 132,
    ERROR_DIR_NOT_ROOT = 144,
    ERROR_DIR_NOT_EMPTY = 145,
    ERROR_PATH_BUSY = 148,
    ERROR_LABEL_TOO_LONG = 154,
    ERROR_NOT_LOCKED = 158,
    ERROR_INVALID_THREADID = 164,
    ERROR_BAD_EXE_FORMAT = 191,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_INVALID_FSD_NAME = 252,
    ERROR_INVALID_PATH = 253,
    ERROR_INVALID_EA_NAME = 254,
    ERROR_EA_LIST_INCONSISTENT = 255,
    ERROR_EAS_DIDNT_FIT = 275,
    ERROR_EA_FILE_CORRUPT = 276,
    ERROR_EA_TABLE_FULL = 277,
    ERROR_INVALID_EA_HANDLE = 278,
    ERROR_EAS_NOT_SUPPORTED = 282,
    // Not a total failure: DosGetMessage still hands back the cut text with this code.
    ERROR_MR_MSG_TOO_LONG = 316,
    ERROR_MR_MID_NOT_FOUND = 317,
    ERROR_MR_UN_ACC_MSGF = 318,
    ERROR_MR_INV_MSGF_FORMAT = 319,
    ERROR_MR_INV_IVCOUNT = 320,
    ERROR_MR_UN_PERFORM = 321,
    ERROR_KBD_INVALID_INPUT_MASK = 376,
    ERROR_MOUSE_NO_DEVICE = 385,
    ERROR_MOUSE_INV_HANDLE = 386,
    ERROR_MOUSE_INV_PARMS = 387,
    ERROR_VIO_INVALID_PARMS = 421,
    ERROR_SMG_INVALID_PROGRAM_TYPE = 460,
};

// Packed OS/2 dates and times (FDATE / FTIME):
// date: bits 0-4 day, 5-8 month, 9-15 year - 1980; time: bits 0-4 seconds / 2,
// 5-10 minutes, 11-15 hours. 0 means "no date kept".
using FDATE = std::uint16_t;
using FTIME = std::uint16_t;

// The year is the full number and must lie in 1980 to 2107, as only seven bits hold it; 2108 would
// come back as 1980.
constexpr FDATE PackDate(unsigned day, unsigned month, unsigned year)
{
    // 17 March 1995 gives 17 | 3 << 5 | 15 << 9 = 0x1E71. The masks keep an oversized field from
    // spilling into its neighbour.
    return static_cast<FDATE>((day & 0x1F) | ((month & 0x0F) << 5) | (((year - 1980) & 0x7F) << 9));
}
constexpr FTIME PackTime(unsigned hours, unsigned minutes, unsigned seconds)
{
    // Halving drops an odd second: 13:45:31 packs to 0x6DAF and unpacks as 13:45:30. Midnight
    // packs to 0, so only the date can tell a kept stamp from none.
    return static_cast<FTIME>(((seconds / 2) & 0x1F) | ((minutes & 0x3F) << 5) | ((hours & 0x1F) << 11));
}
constexpr unsigned DateDay(FDATE d) { return d & 0x1F; }
constexpr unsigned DateMonth(FDATE d) { return (d >> 5) & 0x0F; }
// No mask is needed, since the year fills the top bits. A date of 0 yields 1980 with month and day
// 0, so test for 0 before unpacking.
constexpr unsigned DateYear(FDATE d) { return (d >> 9) + 1980; }
constexpr unsigned TimeHours(FTIME t) { return t >> 11; }
constexpr unsigned TimeMinutes(FTIME t) { return (t >> 5) & 0x3F; }
constexpr unsigned TimeSeconds(FTIME t) { return (t & 0x1F) * 2; }

// File attribute bits.
enum : std::uint16_t {
    // Has no bit of its own, so compare for equality; an & test with it is never true.
    FILE_NORMAL = 0x00,
    FILE_READONLY = 0x01,
    FILE_HIDDEN = 0x02,
    FILE_SYSTEM = 0x04,
    FILE_DIRECTORY = 0x10,
    FILE_ARCHIVED = 0x20,
    FILE_LINK = 0x40,  // the layer's mark for a symbolic link
};
