// The text pool's chunks.
#include "help/textpool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

namespace {

TextPoolChunk* NewChunk(std::uint32_t size)
{
    auto* chunk = static_cast<TextPoolChunk*>(GetMem(sizeof(TextPoolChunk)));
    chunk->next = nullptr;
    chunk->fill = 0;
    chunk->size = std::max<std::uint32_t>(size, 1);
    chunk->data = static_cast<char*>(GetMem(chunk->size));
    std::memset(chunk->data, 0, chunk->size);
    return chunk;
}

}  // namespace

int TextPoolCreate(TextPool*& pool, std::uint32_t chunkSize)
{
    pool = static_cast<TextPool*>(GetMem(sizeof(TextPool)));
    pool->chunkSize = std::max<std::uint32_t>(chunkSize, 1);
    pool->first = pool->current = NewChunk(pool->chunkSize);
    return 0;
}

char* TextPoolAlloc(TextPool& pool, std::uint32_t size)
{
    TextPoolChunk* chunk = pool.current;
    if (chunk->fill + static_cast<std::uint64_t>(size) >= chunk->size) {
        // Nothing rewinds a pool, so the current chunk is always the last one and the
        // next one is new. A piece larger than a chunk gets a block of its own size
        // (plus the byte the ">=" rule keeps free), so that no piece runs past its block.
        chunk->next = NewChunk(std::max<std::uint32_t>(pool.chunkSize, size + 1));
        pool.current = chunk = chunk->next;
    }
    char* piece = chunk->data + chunk->fill;
    chunk->fill += size;
    return piece;
}

void TextPoolFree(TextPool*& pool)
{
    if (!pool) return;
    for (TextPoolChunk* chunk = pool->first; chunk;) {
        TextPoolChunk* next = chunk->next;
        std::free(chunk->data);
        std::free(chunk);
        chunk = next;
    }
    std::free(pool);
    pool = nullptr;
}
