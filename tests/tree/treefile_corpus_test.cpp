// Every input kept in the tree-file fuzzer's corpus (fuzz/corpus/treefile) must pass the
// fuzzer's checks; the tests run under the sanitizers, so a read past a buffer fails
// here too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../fuzz/treefile_fuzz.h"

namespace {

TEST(TreeFileCorpusTest, EveryCorpusInputPasses)
{
    std::size_t files = 0, taken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KYP_SOURCE_DIR "/fuzz/corpus/treefile")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        SCOPED_TRACE(entry.path().string());
        const char* fault =
            treefilefuzz::TreeFileInputFault(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (fault) {
            ADD_FAILURE() << fault;
        }
        TreeFileHeader header;
        DirNode* root = nullptr;
        std::uint32_t count = 0;
        if (ReadTreeFileBytes(bytes, header, root, count) == 0) {
            ++taken;
            DiscardSubtree(root, 1);
        }
        ++files;
    }
    // The seeds: trees the program wrote and damaged ones.
    EXPECT_GE(files, 10u) << "the corpus is missing";
    EXPECT_GE(taken, 3u);
}

}  // namespace
