// A text pool: memory for many short texts that are freed together. Pieces come from
// the current chunk; one that does not fit in its rest starts the next chunk. Nothing
// is freed piece by piece: TextPoolFree gives back every chunk at once. Allocation
// failures end the program (base/memory.h).
#pragma once

#include <cstdint>

struct TextPoolChunk {
    TextPoolChunk* next = nullptr;
    char* data = nullptr;     // the chunk's data block
    std::uint32_t fill = 0;   // bytes handed out from data
    std::uint32_t size = 0;   // bytes of data: the pool's chunk size, or more for a
                              // piece larger than a chunk
};

struct TextPool {
    TextPoolChunk* first = nullptr;
    TextPoolChunk* current = nullptr;
    std::uint32_t chunkSize = 0;
};

// The header, the first chunk record and its data block of chunkSize bytes (at least 1).
// Returns 0.
int TextPoolCreate(TextPool*& pool, std::uint32_t chunkSize);
// A zero-filled piece of size bytes. A piece that does not fit in the rest of the
// current chunk (fill + size >= chunk size) starts a new chunk.
char* TextPoolAlloc(TextPool& pool, std::uint32_t size);
// Frees every chunk's data block and record, then the header; pool becomes null.
void TextPoolFree(TextPool*& pool);
