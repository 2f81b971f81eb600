// Random bytes read as a tree file (seeds: fuzz/corpus/treefile/); the checks are those
// of treefile_fuzz.h, a fault aborts.
#include <cstdlib>

#include "treefile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (treefilefuzz::TreeFileInputFault(data, size)) {
        std::abort();
    }
    return 0;
}
