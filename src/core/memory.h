// The program's allocation routines. An allocation never fails for the caller: when
// memory runs out, OutOfMemory names the allocation site by its tag, shows the
// out-of-memory box and ends the program.
#pragma once

#include <cstddef>

// A new block from the program's heap; OutOfMemory("GetMem()") on failure.
void* GetMem(std::size_t size);
// A new unshared segment of size bytes (DosAllocSeg); OutOfMemory("GetSegMem()") on failure.
void* GetSegMem(std::size_t size);
void FreeSegMem(void* segment);
// Shows "*** OUT OF MEMORY ***" with the tag ("GetMem()", "WinAlloc()", "KYP001", ...)
// and ends the program through Shutdown.
[[noreturn]] void OutOfMemory(const char* tag);
