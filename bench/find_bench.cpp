// File Find speed, side by side with find and grep in one run, on a tree made for the
// purpose in a temporary folder: 20,020 directories and 200,200 files of 0 to 8 KB of
// text, last written on days of 2015 to 2025, one file in a hundred holding the word
// "needle".
//   1. Name, size and date: mask *.TXT, 1,000 to 6,000 bytes, last written from
//      01.01.20, against find -iname '*.txt' -size +999c -size -6001c -newermt
//      2020-01-01 (goal: at most 0.5 times find).
//      The same through FileFind with its boxes drawn on the virtual terminal and the
//      matches sorted.
//   2. Text: every file searched for "needle" with case kept, against grep -rl -F and
//      grep -rl (goal: at most 0.5 times grep -rl -F, never slower than grep -rl); and
//      without regard to case against grep -rli -F.
// Each figure is the median of seven runs, the anchor run just before each run of the
// search. `find_bench DIR` makes the tree in DIR, or uses the one an earlier run left
// there, and keeps it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "find/find.h"
#include "os2/dosfile.h"
#include "os2/vterm.h"
#include "panel/entries.h"

namespace fs = std::filesystem;

namespace {

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// The number of lines a command prints.
long Lines(const std::string& cmd)
{
    long n = 0;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p))
            if (std::strchr(buf, '\n')) ++n;
        pclose(p);
    }
    return n;
}

void Shell(const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

void MakeTree(const fs::path& tree)
{
    std::mt19937 random(7);
    static const char* const Words[] = {"alpha", "file", "text", "data", "line", "word", "panel", "drive",
                                        "tree",  "find", "size", "date", "name", "mask", "value", "entry"};
    static const char* const Extensions[] = {".txt", ".c", ".H", ".tar.gz", "", ".jpg", ".INI", ".pdf"};
    std::string text;
    while (text.size() < 16384) {
        text += Words[random() % 16];
        text += random() % 9 == 0 ? '\n' : ' ';
    }
    const auto now = fs::file_time_type::clock::now();
    long files = 0;
    for (int t = 0; t < 20; ++t)
        for (int m = 0; m < 10; ++m)
            for (int l = -1; l < 99; ++l) {
                const fs::path dir = tree / ("top" + std::to_string(t)) / ("Mid " + std::to_string(m)) /
                                     (l < 0 ? "" : "leaf_" + std::to_string(l));
                fs::create_directories(dir);
                if (l < 0) continue;
                for (int f = 0; f < 10; ++f, ++files) {
                    const fs::path p = dir / ("file_" + std::to_string(f) + Extensions[random() % 8]);
                    const std::size_t size = random() % 8192;
                    std::string bytes = text.substr(random() % 8192, size);
                    if (files % 100 == 37 && size > 20) bytes.replace(size / 2, 6, "needle");
                    std::ofstream(p, std::ios::binary) << bytes;
                    fs::last_write_time(p, now - std::chrono::hours(24 * (365 + random() % (3650 - 365))));
                }
            }
    std::ofstream(tree.parent_path() / "done") << files << "\n";
}

int SearchCount(const FindSpec& params, EntryArray& entries)
{
    FindRun run;
    run.criteria = MakeCriteria(params);
    run.entries = &entries;
    ClearEntryNames(entries);
    SearchTree(run, "C:\\tree");
    return run.findCount - 1;
}

// The whole search as the user runs it: the boxes drawn on the virtual terminal, the
// matches sorted.
int FindWithBoxes(FindSpec params, EntryArray& entries)
{
    params.useBasePath = "X";
    params.basePath = "\\tree";
    int count = 0;
    FileFind(entries, count, params);
    return count;
}

struct Pair {
    std::vector<double> ours, anchor;
};

}  // namespace

int main(int argc, char** argv)
{
    const bool keep = argc > 1;
    const fs::path base = keep ? fs::path(argv[1])
                               : fs::temp_directory_path() / ("kyp-find-bench-" + std::to_string(std::random_device{}()));
    const fs::path tree = base / "tree";
    if (!fs::exists(base / "done")) {
        std::printf("making 20,020 directories with 200,200 files in %s ...\n", base.c_str());
        fs::remove_all(tree);
        MakeTree(tree);
    } else {
        std::printf("using the tree in %s\n", base.c_str());
    }
    setenv("KYP_DRIVES", ("C=" + base.string()).c_str(), 1);
    fs::current_path(base);
    Os2ReloadDriveTable();
    EntryArray* entries = NewEntryArray("bench");
    vterm::Install();
    InitScreenGeometry();
    SetupColors(false);
    InitEventQueues();
    const std::string q = Quote(tree.string());

    FindSpec names;
    FindSpecDefaults(names);
    names.mask = "*.TXT";
    names.attributes = "SHRA";
    names.minSize = 1000;
    names.maxSize = 6000;
    names.writtenFrom = "01.01.20";
    const std::string findCmd = "find " + q + " -type f -iname '*.txt' -size +999c -size -6001c -newermt 2020-01-01";

    FindSpec text;
    FindSpecDefaults(text);
    text.mask = "*";
    text.attributes = "SHRA";
    text.findString = "needle";
    text.ignoreCase = " ";
    FindSpec textNoCase = text;
    textNoCase.ignoreCase = "X";
    const std::string grepF = "grep -rl -F needle " + q;
    const std::string grepRe = "grep -rl needle " + q;
    const std::string grepI = "grep -rli -F needle " + q;

    // Warm the caches; the counts must agree with the anchors'.
    Shell("grep -rl -F zzzz " + q + " >/dev/null || true");
    std::printf("name, size and date: %d files (%d with the boxes), find %ld\n", SearchCount(names, *entries),
                FindWithBoxes(names, *entries), Lines(findCmd));
    std::printf("text \"needle\": %d files, grep -rl -F %ld; without case %d, grep -rli -F %ld\n",
                SearchCount(text, *entries), Lines(grepF), SearchCount(textNoCase, *entries), Lines(grepI));

    constexpr int Runs = 7;
    Pair byName, byBoxes, byText, byRegex, byNoCase;
    for (int i = 0; i < Runs; ++i) {
        byName.anchor.push_back(Seconds([&] { Shell(findCmd + " >/dev/null"); }));
        byName.ours.push_back(Seconds([&] { SearchCount(names, *entries); }));
        byBoxes.anchor.push_back(Seconds([&] { Shell(findCmd + " >/dev/null"); }));
        byBoxes.ours.push_back(Seconds([&] { FindWithBoxes(names, *entries); }));
        byText.anchor.push_back(Seconds([&] { Shell(grepF + " >/dev/null"); }));
        byText.ours.push_back(Seconds([&] { SearchCount(text, *entries); }));
        byRegex.anchor.push_back(Seconds([&] { Shell(grepRe + " >/dev/null"); }));
        byRegex.ours.push_back(byText.ours.back());
        byNoCase.anchor.push_back(Seconds([&] { Shell(grepI + " >/dev/null"); }));
        byNoCase.ours.push_back(Seconds([&] { SearchCount(textNoCase, *entries); }));
    }
    auto report = [](const char* what, const char* anchor, const Pair& p) {
        const double ours = Median(p.ours), other = Median(p.anchor);
        std::printf("  %-34s %8.1f ms, %-14s %8.1f ms: %.3f times\n", what, ours * 1e3, anchor, other * 1e3,
                    ours / other);
    };
    report("name, size and date", "find", byName);
    report("the same with boxes, sorted", "find", byBoxes);
    report("text, case kept", "grep -rl -F", byText);
    report("text, case kept", "grep -rl", byRegex);
    report("text without regard to case", "grep -rli -F", byNoCase);

    vterm::Uninstall();
    FreeEntryArray(entries);
    fs::current_path("/");
    if (!keep) Shell("rm -rf " + Quote(base.string()));
    return 0;
}
