// Test-only switches of the file-system layer: simulated failures, as SQLite's
// simulated I/O errors, so tests can show that a full disk or a vanished file loses
// nothing. Not for use by the program itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "os2/os2def.h"

// The next n calls of the file-system layer fail with code and do nothing (the
// handle of a failing DosClose or DosFindClose is still released). call restricts
// the failure to calls of that name ("DosWrite"), or to one device request
// ("DSK_WRITETRACK" fails only track writes of DosDevIOCtl); after lets that many
// matching calls pass first. DosCreateThread takes part too, so that a thread that cannot be
// started can be shown.
void Os2FailNextCalls(int n, APIRET code, std::string_view call = {}, int after = 0);
// Ends every pending simulated failure.
void Os2ClearFailures();
// The block copy (DosCopyBlock) uses read and write only, as on a file system that
// refuses copy_file_range, so that tests reach that path on any machine.
void Os2DisableCopyRange(bool disable);
// The lookup cache of case-insensitive names with other memory bounds (bytes of a
// directory kept name by name, bytes of all directories; 0 restores the default);
// empties the cache. And the bytes it holds now.
void Os2SetListingCacheBounds(std::size_t fullListingBytes, std::size_t cacheBytes);
std::size_t Os2ListingCacheBytes();
// DosFindAll runs pause (on the caller's thread) after reading the directory and
// before looking at its entries, so that a test can change the directory right
// there; an empty function ends it.
void Os2SetListingPause(std::function<void()> pause);
// A change of names under way as on another thread (made on the host, not yet
// noted by the layer) from a Begin to its End, so that a test can make the host
// change right there.
void Os2BeginNameChange();
void Os2EndNameChange();
