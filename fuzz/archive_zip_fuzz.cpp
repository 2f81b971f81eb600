// Random bytes read as a ZIP archive (seeds: fuzz/corpus/archive_zip/); the checks are
// those of archive_fuzz.h, a fault aborts.
#include <cstdlib>

#include "archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (ArchiveInputFault(data, size, ArcZip)) {
        std::abort();
    }
    return 0;
}
