// Allocation that never fails for the caller, and the out-of-memory end of the program.
#include "base/memory.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/shared.h"
#include "os2/dosproc.h"

namespace {
void (*OutOfMemoryHandler)(const std::string& text) = nullptr;
}

void SetOutOfMemoryHandler(void (*handler)(const std::string& text))
{
    OutOfMemoryHandler = handler;
}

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
    std::string text;
    if (!showing) {
        showing = true;
        text = "*** OUT OF MEMORY ***||Info: ";
        text += tag ? tag : "";
        text += "||";
        text += ProgramTitle;
        text += " Stopped";
        if (text.size() > 256) text.resize(256);
    }
    if (OutOfMemoryHandler) OutOfMemoryHandler(text);
    std::fprintf(stderr, "kyp2: out of memory (%s)\n", tag ? tag : "");
    std::_Exit(3);
}
