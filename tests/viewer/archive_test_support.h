// What the archive tests share: a scratch directory, running the archivers and their
// listers, reading archives through the readers, and comparing listings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/archive.h"
#include "support/shell_support.h"

namespace archive_test {

using shelltest::HaveTool;
using shelltest::Quote;

inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class Scratch {
public:
    Scratch()
    {
        std::random_device rd;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("kyp-arc-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Runs a shell command in the scratch directory; its exit status.
    int Run(const std::string& command) const
    {
        return std::system(("cd " + Quote(path_.string()) + " && " + command).c_str());
    }
    // What the command writes to standard output (standard error is dropped).
    std::string Output(const std::string& command) const
    {
        const auto out = path_ / ".output";
        Run("{ " + command + "; } > " + Quote(out.string()) + " 2>/dev/null");
        return Slurp(out);
    }
    // A file with the given bytes and last-write time ("1995-07-05 09:05:08").
    void File(const std::string& name, const std::string& bytes, const std::string& stamp) const
    {
        Spit(path_ / name, bytes);
        EXPECT_EQ(Run("touch -d " + Quote(stamp) + " " + Quote(name)), 0);
    }

private:
    std::filesystem::path path_;
};

// What a lister shows of one member; fields it does not show stay -1 / empty.
struct Shown {
    std::string name;
    long long original = -1;
    long long packed = -1;
    int year = -1, month = -1, day = -1;  // year as shown (2 or 4 digits)
    int hours = -1, minutes = -1, seconds = -1;
};

struct ShownListing {
    std::vector<Shown> members;
    long long count = -1, totalOriginal = -1, totalPacked = -1;
};

// text without its trailing blanks.
inline std::string Trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The first n blank-separated words of line; rest gets what follows the n-th word and
// one blank.
inline std::vector<std::string> Words(const std::string& line, std::size_t n, std::string* rest = nullptr)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (words.size() < n) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    if (rest) *rest = at < line.size() ? line.substr(at + 1) : std::string();
    return words;
}

struct Read {
    int kind = ArcNone;
    APIRET rc = 0;
    ArchiveListing listing;
};

inline Read ReadBytes(const std::string& bytes, ArchiveTimeFn toLocal = ArchiveLocalTime)
{
    Read r;
    const ArchiveSource source = MemoryArchiveSource(bytes);
    r.kind = RecognizeArchive(source);
    r.rc = r.kind == ArcNone ? APIRET{ERROR_INVALID_DATA} : ReadArchiveEntries(source, r.kind, r.listing, toLocal);
    return r;
}

// Compares the reader's listing with a lister's, field by field where the lister shows
// the field. years: the lister shows the year modulo 100.
inline void ExpectSameListing(const ArchiveListing& got, const ShownListing& shown, bool twoDigitYears)
{
    // A field the lister shows (not -1) must be equal.
    auto same = [](long long shownValue, unsigned long long value, const char* field) {
        if (shownValue >= 0) {
            EXPECT_EQ(value, static_cast<unsigned long long>(shownValue)) << field;
        }
    };
    ASSERT_EQ(got.members.size(), shown.members.size());
    for (std::size_t i = 0; i < shown.members.size(); ++i) {
        const ArchiveMember& m = got.members[i];
        const Shown& s = shown.members[i];
        SCOPED_TRACE("member " + std::to_string(i) + " " + s.name);
        EXPECT_EQ(m.name, s.name);
        same(s.original, m.originalSize, "original size");
        same(s.packed, m.packedSize, "packed size");
        same(s.year, twoDigitYears ? DateYear(m.date) % 100 : DateYear(m.date), "year");
        same(s.month, DateMonth(m.date), "month");
        same(s.day, DateDay(m.date), "day");
        same(s.hours, TimeHours(m.time), "hours");
        same(s.minutes, TimeMinutes(m.time), "minutes");
        same(s.seconds, TimeSeconds(m.time), "seconds");
    }
    same(shown.count, got.members.size(), "count");
    same(shown.totalOriginal, got.totalOriginal, "total original size");
    same(shown.totalPacked, got.totalPacked, "total packed size");
}

// A listing that stopped early holds a prefix of the whole one.
inline void ExpectPrefix(const ArchiveListing& part, const ArchiveListing& whole)
{
    ASSERT_LE(part.members.size(), whole.members.size());
    for (std::size_t i = 0; i < part.members.size(); ++i) {
        EXPECT_EQ(part.members[i].name, whole.members[i].name) << "member " << i;
        EXPECT_EQ(part.members[i].originalSize, whole.members[i].originalSize) << "member " << i;
        EXPECT_EQ(part.members[i].packedSize, whole.members[i].packedSize) << "member " << i;
    }
}

}  // namespace archive_test
