// Random bytes read as an LZH archive (seeds: fuzz/corpus/archive_lzh/); the checks are
// those of archive_fuzz.h, a fault aborts.
#include <cstdlib>

#include "archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (ArchiveInputFault(data, size, ArcLzh)) {
        std::abort();
    }
    return 0;
}
