// Allocation that never fails for the caller, and the out-of-memory end of the program.
#include "core/memory.h"

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "core/core.h"
#include "os2/dosproc.h"
#include "ui/box.h"

void* GetMem(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) OutOfMemory("GetMem()");
    return block;
}

void* GetSegMem(std::size_t size)
{
    void* segment = nullptr;
    if (DosAllocSeg(size, segment) != NO_ERROR || !segment) OutOfMemory("GetSegMem()");
    return segment;
}

void FreeSegMem(void* segment)
{
    if (segment) DosFreeSeg(segment);
}

[[noreturn]] void OutOfMemory(const char* tag)
{
    // The box itself needs memory; when that fails too, end without a second box
    // instead of recursing.
    static bool showing = false;
    if (showing) Shutdown();
    showing = true;
    std::string text = "*** OUT OF MEMORY ***||Info: ";
    text += tag ? tag : "";
    text += "||";
    text += ProgramTitle;
    text += " Stopped";
    if (text.size() > 256) text.resize(256);
    MessageOK(text.c_str(), AttrError);
    Shutdown();
}
