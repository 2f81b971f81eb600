// Speed of the viewer, each figure beside its anchor from the same run (medians of
// seven rounds, the two sides taking turns), on files made for the purpose:
//   1. a 4 GiB file (sparse, text lines at its start and end) opened in the viewer and
//      its last page shown with End, until the viewer waits again (goal: under 20 ms);
//      anchor: `tail -c 1422` (the bytes of that page) of the same file;
//   2. SearchInFile for a 20-byte text that the file does not hold, over 1 GiB of text,
//      case ignored, against `grep -c -i -F` (goal: at least as fast), and with case
//      kept against `grep -c -F` (goal: at least as fast). grep runs with LC_ALL=C, its
//      fastest form. The search shows its progress box as in the program.
// `viewer_bench small` uses 64 MiB for the search; BENCH_PATTERN sets another text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/shared.h"
#include "console/console.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "ui/menu.h"
#include "viewer/menus.h"
#include "viewer/search.h"
#include "viewer/view.h"
#include "bench_support.h"

namespace fs = std::filesystem;

namespace {

using namespace bench;

constexpr int ROUNDS = 7;

void Anchor(const std::string& cmd)
{
    // grep -c exits with 1 when it counts no line: that is the expected answer here.
    const int rc = std::system(cmd.c_str());
    if (rc != 0 && rc != 256) std::fprintf(stderr, "failed (%d): %s\n", rc, cmd.c_str());
}

// Side by side: ours and the anchor take turns, ROUNDS times each.
void Compare(const char* what, const std::function<void()>& ours, const std::function<void()>& anchor,
             const char* anchorName, const char* goal)
{
    std::vector<double> a, b;
    for (int i = 0; i < ROUNDS; ++i) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds(anchor));
    }
    const double oursMedian = Median(a), anchorMedian = Median(b);
    std::printf("%s: %.2f ms, %s %.2f ms: %.2f times (goal %s)\n", what, oursMedian * 1e3, anchorName,
                anchorMedian * 1e3, oursMedian / anchorMedian, goal);
}

// Lines of words as people write them; none is "unseen".
void WriteText(std::ofstream& out, std::uint64_t bytes, unsigned seed)
{
    static const char* const Words[] = {"the", "of", "and", "a", "to", "in", "is", "you", "that", "it",
                                        "he", "was", "for", "on", "are", "as", "with", "his", "they", "at",
                                        "be", "this", "have", "from", "or", "one", "had", "by", "word", "but",
                                        "not", "what", "all", "were", "we", "when", "your", "can", "said", "there",
                                        "use", "an", "each", "which", "she", "do", "how", "their", "if", "will",
                                        "pattern", "new", "search", "file", "viewer", "seen", "line", "text"};
    std::mt19937 random(seed);
    std::string chunk;
    std::uint64_t written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            int words = 4 + static_cast<int>(random() % 10);
            for (int w = 0; w < words; ++w) {
                chunk += Words[random() % (sizeof Words / sizeof Words[0])];
                chunk += w + 1 < words ? ' ' : '\n';
            }
        }
        const std::uint64_t n = std::min<std::uint64_t>(chunk.size(), bytes - written);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

HFILE OpenFile(const std::string& name)
{
    HFILE file = 0;
    std::uint16_t action = 0;
    if (DosOpen(name, file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE) != 0)
        std::fprintf(stderr, "cannot open %s\n", name.c_str());
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::string(argv[1]) == "small";
    const fs::path base = fs::temp_directory_path() / ("kyp-viewer-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(base);
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    Os2ReloadDriveTable();

    // 1. Open a 4 GiB file and show its last page.
    const std::uint64_t bigSize = 4ULL << 30;
    const fs::path big = base / "big.log";
    {
        std::ofstream out(big, std::ios::binary);
        WriteText(out, 1 << 16, 1);
    }
    fs::resize_file(big, bigSize - (1 << 16));
    {
        std::ofstream out(big, std::ios::binary | std::ios::app);
        WriteText(out, 1 << 16, 2);
    }
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();
    RegisterMenuMode(ViewerBars);
    const HFILE bigFile = OpenFile("C:\\big.log");
    auto viewEnd = [&] {
        FlushKeys();
        PutKey(0, static_cast<std::uint8_t>(KEY_END - 256));
        PutKey(27, 0);
        std::uint64_t position = 0;
        ViewFile(bigFile, "C:\\big.log", position, 0);
    };
    viewEnd();
    if (vterm::Text(22, 5, 13) != "4,294,967,296" || vterm::Line(19).empty())
        std::fprintf(stderr, "the viewer did not show the end:\n%s", vterm::Screen().c_str());
    const std::string tail = "tail -c 1422 " + Quote(big.string()) + " >/dev/null";
    Compare("open a 4 GiB file and End", viewEnd, [&] { Anchor(tail); }, "tail -c 1422", "< 20 ms");
    DosClose(bigFile);
    fs::remove(big);

    // 2. An absent text in 1 GiB of text.
    const std::uint64_t textSize = small ? 64ULL << 20 : 1ULL << 30;
    const fs::path textPath = base / "text.txt";
    {
        std::ofstream out(textPath, std::ios::binary);
        WriteText(out, textSize, 3);
    }
    // 20 bytes that the file does not hold; BENCH_PATTERN tries another.
    const char* given = std::getenv("BENCH_PATTERN");
    const std::string pattern = given ? given : "a new unseen pattern";
    const HFILE textFile = OpenFile("C:\\text.txt");
    TextSearchText = pattern;
    auto search = [&] {
        std::uint64_t position = 0;
        if (SearchInFile(textFile, "C:\\text.txt", position, SEARCH_NEW) != -1) std::fprintf(stderr, "found?\n");
    };
    const std::string quotedText = Quote(textPath.string());
    Anchor("cat " + quotedText + " >/dev/null");  // into the page cache
    IgnoreCase = true;
    search();
    std::printf("searching %llu MiB of text for \"%s\"\n", static_cast<unsigned long long>(textSize >> 20),
                pattern.c_str());
    Compare("SearchInFile, case ignored", search, [&] { Anchor("LC_ALL=C grep -c -i -F " + Quote(pattern) + " " + quotedText + " >/dev/null"); },
            "grep -c -i -F", "<= 1 times");
    IgnoreCase = false;
    Compare("SearchInFile, case kept", search,
            [&] { Anchor("LC_ALL=C grep -c -F " + Quote(pattern) + " " + quotedText + " >/dev/null"); }, "grep -c -F",
            "<= 1 times");
    DosClose(textFile);
    vterm::Uninstall();
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
