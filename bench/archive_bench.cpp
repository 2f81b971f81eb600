// Listing a ZIP archive of 70,000 members (made by zip from files in a temporary folder)
// the way the archive listing does it: recognition, the walk over the central directory,
// the head lines and every member line, read through a file. Side by side in one run
// with `unzip -l` of the same archive, alternating, nine rounds; the figures are the
// medians (goal: at most 1.0 times unzip's time).
// `archive_bench small` uses 7,000 members.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "viewer/archive.h"
#include "bench_support.h"

namespace {

using namespace bench;

namespace fs = std::filesystem;

// One listing as the listing screen builds it; the number of lines.
std::size_t ListWithReaders(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    ArchiveSource source;
    std::fseek(file, 0, SEEK_END);
    source.size = static_cast<std::uint64_t>(std::ftell(file));
    source.read = [file](std::uint64_t offset, void* buffer, std::uint32_t length, std::uint32_t& got) -> APIRET {
        got = 0;
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return ERROR_SEEK;
        got = static_cast<std::uint32_t>(std::fread(buffer, 1, length, file));
        return std::ferror(file) ? APIRET{ERROR_READ_FAULT} : APIRET{NO_ERROR};
    };
    std::vector<std::string> lines;
    const int kind = RecognizeArchive(source);
    ArchiveListing listing;
    if (kind != ArcNone && ReadArchiveEntries(source, kind, listing) == NO_ERROR) {
        lines = ArchiveHeadLines(path, listing);
        lines.reserve(lines.size() + listing.members.size() + 1);
        for (const ArchiveMember& m : listing.members) lines.push_back(ArchiveLine(m));
        if (listing.damaged) lines.push_back(ArchiveDamageLine(listing));
    }
    std::fclose(file);
    return lines.size();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "small") == 0;
    const int members = small ? 7000 : 70000;
    std::random_device seed;
    const fs::path root = fs::temp_directory_path() / ("kyp-arcbench-" + std::to_string(seed()));
    fs::create_directories(root / "files");
    std::mt19937 random(70000);
    for (int i = 0; i < members; ++i) {
        const fs::path dir = root / "files" / ("dir" + std::to_string(i / 1000));
        if (i % 1000 == 0) fs::create_directories(dir);
        std::ofstream(dir / ("member" + std::to_string(i) + ".txt")) << std::string(random() % 200, 'a' + i % 26);
    }
    const std::string archive = (root / "many.zip").string();
    int rc = 1;
    if (Shell("cd " + Quote((root / "files").string()) + " && zip -q -r " + Quote(archive) + " .")) {
        const std::string unzip = "unzip -l " + Quote(archive) + " >/dev/null";
        std::size_t lines = ListWithReaders(archive);  // warm the caches for both
        Shell(unzip);
        std::vector<double> ours, theirs;
        for (int round = 0; round < 9; ++round) {
            ours.push_back(Seconds([&] { lines = ListWithReaders(archive); }));
            theirs.push_back(Seconds([&] { Shell(unzip); }));
        }
        const double a = Median(ours), b = Median(theirs);
        std::printf("listing a ZIP of %d members (%zu list lines): readers and lines %.1f ms, unzip -l %.1f ms: "
                    "%.2f times (goal <= 1.0), medians of 9\n",
                    members, lines, a * 1000, b * 1000, a / b);
        rc = 0;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return rc;
}
