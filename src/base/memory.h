// The program's allocation routines. An allocation never fails for the caller: when
// memory runs out, OutOfMemory names the allocation site by its tag, shows the
// out-of-memory box and ends the program.
#pragma once

#include <cstddef>
#include <string>

// The tags naming the allocation sites in the out-of-memory message.
inline constexpr const char* OOM_GETMEM = "GetMem()";
inline constexpr const char* OOM_GETSEGMEM = "GetSegMem()";
inline constexpr const char* OOM_GETSCRMEM = "GetScrMem()";     // screen buffers
inline constexpr const char* OOM_ALLOCSCREEN = "AllocScreen()";  // screen copies
inline constexpr const char* OOM_WINALLOC = "WinAlloc()";       // windows
inline constexpr const char* OOM_MENUNODE = "AddMenuNode";      // menu nodes
inline constexpr const char* OOM_ENTRY_ARRAY = "KYP001";        // a panel's entry array
inline constexpr const char* OOM_REREAD_ARRAY = "KYP003";       // the second array of a re-read keeping marks
inline constexpr const char* OOM_ENTRY_NAME = "LongFileName";   // the name text of a file entry
inline constexpr const char* OOM_DIRNAME = "DirName";           // the directory tree
inline constexpr const char* OOM_DIRNODES = "DirNodes";
inline constexpr const char* OOM_READTREE_1 = "ReadTree #1";
inline constexpr const char* OOM_READTREE_2 = "ReadTree #2";
inline constexpr const char* OOM_KYL002 = "KYL002";
inline constexpr const char* OOM_KYL003 = "KYL003";
inline constexpr const char* OOM_KYL004 = "KYL004";
inline constexpr const char* OOM_KYL005 = "KYL005";
inline constexpr const char* OOM_EA_VIEWER = "EA001";           // the EA viewer

// A new block from the program's heap; OutOfMemory("GetMem()") on failure.
void* GetMem(std::size_t size);
// A new unshared segment of size bytes (DosAllocSeg); OutOfMemory("GetSegMem()") on failure.
void* GetSegMem(std::size_t size);
void FreeSegMem(void* segment);
// Builds "*** OUT OF MEMORY ***" with the tag ("GetMem()", "WinAlloc()", "KYP001", ...)
// and hands it to the routine start-up installed, which shows it and ends the program.
// Without one, or when it returns, the text goes to standard error and the process ends.
[[noreturn]] void OutOfMemory(const char* tag);
// The routine that shows the out-of-memory text and ends the program (null: none).
// A second shortage while it runs calls it with an empty text: end at once then.
void SetOutOfMemoryHandler(void (*handler)(const std::string& text));
