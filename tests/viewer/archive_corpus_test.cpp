// Every input kept in the archive fuzzers' corpora (fuzz/corpus/archive_*) read as each
// of the four kinds must pass the fuzzers' checks; the tests run under the sanitizers,
// so a read past a buffer fails here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../fuzz/archive_fuzz.h"
#include "viewer/archive_test_support.h"

namespace {

TEST(ArchiveCorpusTest, EveryCorpusInputAsEveryKind)
{
    const struct {
        const char* folder;
        std::size_t atLeast;  // seeds made by the tools and the fixture writers
    } corpora[] = {{"archive_zip", 8}, {"archive_lzh", 4}, {"archive_arj", 4}, {"archive_zoo", 3}};
    for (const auto& c : corpora) {
        std::size_t files = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(KYP_SOURCE_DIR "/fuzz/corpus/") + c.folder)) {
            const std::string bytes = archive_test::Slurp(entry.path());
            SCOPED_TRACE(entry.path().string());
            for (int kind : {ArcZip, ArcLzh, ArcZoo, ArcArj}) {
                const char* fault =
                    ArchiveInputFault(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kind);
                if (fault) {
                    ADD_FAILURE() << "as kind " << kind << ": " << fault;
                }
            }
            ++files;
        }
        EXPECT_GE(files, c.atLeast) << c.folder << ": the corpus is missing";
    }
}

}  // namespace
