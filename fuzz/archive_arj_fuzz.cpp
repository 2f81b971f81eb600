// Random bytes read as an ARJ archive (seeds: fuzz/corpus/archive_arj/); the checks are
// those of archive_fuzz.h, a fault aborts.
#include <cstdlib>

#include "archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (ArchiveInputFault(data, size, ArcArj)) {
        std::abort();
    }
    return 0;
}
