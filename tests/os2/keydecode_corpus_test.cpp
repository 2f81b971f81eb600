// Garbage from the terminal: every input kept in the fuzzer's corpus (fuzz/corpus/keydecode)
// and a flood of random bytes go through the key decoder. Nothing may crash (the tests
// run under the sanitizers), nothing may be left waiting after the Esc pause, and a
// key typed after the garbage must still arrive (after a paste's gap when the garbage
// opened a paste: until then what comes is pasted text).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os2/keydecode.h"

namespace {

using keydecode::Decoder;
using keydecode::Event;

constexpr std::uint32_t kPause = keydecode::kEscPauseMs;
const std::string kDown = "\x1b[B";
constexpr int kDownScan = 0x50, kAltDownScan = 0xA0;

struct Corpus {
    std::string name;
    std::string bytes;
};

std::vector<Corpus> ReadCorpus()
{
    std::vector<Corpus> files;
    for (const auto& entry : std::filesystem::directory_iterator(KYP_SOURCE_DIR "/fuzz/corpus/keydecode")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        files.push_back({entry.path().filename().string(), s.str()});
    }
    std::sort(files.begin(), files.end(), [](const Corpus& a, const Corpus& b) { return a.name < b.name; });
    return files;
}

// Key events as (character << 8 | scan); every key must have one of the two.
std::vector<int> Drain(Decoder& d)
{
    std::vector<int> keys;
    Event e;
    while (d.Next(e)) {
        if (e.kind != Event::Kind::Key)
            continue;
        EXPECT_TRUE(e.key.ch != 0 || e.key.scan != 0) << "a key without character and scan code";
        keys.push_back(e.key.ch << 8 | e.key.scan);
    }
    return keys;
}

// After the garbage and the pause nothing waits, and Down typed then arrives as Down.
void ExpectIdleAndDownArrives(Decoder& d, std::uint32_t& now)
{
    now += kPause;
    d.Advance(now);
    EXPECT_FALSE(d.Incomplete()) << "a partial sequence is stuck after the pause";
    Drain(d);
    if (d.Pasting())
        now += keydecode::kPasteGapMs;
    d.Feed(kDown, ++now);
    now += kPause;
    d.Advance(now);
    EXPECT_FALSE(d.Incomplete());
    EXPECT_EQ(Drain(d), std::vector<int>{kDownScan}) << "the key after the garbage";
}

TEST(KeyDecodeCorpusTest, EveryCorpusInputInOneReadAndByteByByte)
{
    const std::vector<Corpus> corpus = ReadCorpus();
    ASSERT_GE(corpus.size(), 40u) << "the corpus is missing";
    for (const Corpus& c : corpus) {
        SCOPED_TRACE(c.name);
        Decoder whole;
        std::uint32_t now = 1000;
        whole.Feed(c.bytes, now);
        std::vector<int> wholeKeys = Drain(whole);
        now += kPause;
        whole.Advance(now);
        const std::vector<int> late = Drain(whole);
        wholeKeys.insert(wholeKeys.end(), late.begin(), late.end());
        const bool opensPaste = whole.Pasting();
        ExpectIdleAndDownArrives(whole, now);

        // Byte by byte, 1 ms apart: a sequence split over reads within the pause
        // decodes as in one read.
        Decoder bytes;
        now = 1000;
        std::vector<int> byteKeys;
        for (char b : c.bytes) {
            bytes.Feed(std::string(1, b), ++now);
            const std::vector<int> k = Drain(bytes);
            byteKeys.insert(byteKeys.end(), k.begin(), k.end());
        }
        now += kPause;
        bytes.Advance(now);
        const std::vector<int> k = Drain(bytes);
        byteKeys.insert(byteKeys.end(), k.begin(), k.end());
        EXPECT_EQ(byteKeys, wholeKeys);
        ExpectIdleAndDownArrives(bytes, now);

        // Down right behind the garbage in the same read still arrives (with Alt
        // when the garbage ended in an Esc, which makes it Esc-prefixed), unless the
        // garbage opened a paste: then it is pasted text.
        Decoder joined;
        joined.Feed(c.bytes + kDown, 1000);
        joined.Advance(1000 + kPause);
        EXPECT_FALSE(joined.Incomplete());
        const std::vector<int> keys = Drain(joined);
        ASSERT_FALSE(keys.empty());
        if (opensPaste)
            EXPECT_EQ(keys.back(), 'B' << 8 | 0x30);
        else
            EXPECT_EQ(keys.back(), !c.bytes.empty() && c.bytes.back() == '\x1b' ? kAltDownScan : kDownScan);
    }
}

TEST(KeyDecodeCorpusTest, AFloodOfRandomBytesThenARealKey)
{
    std::mt19937 random(20260101);
    std::string flood(1 << 20, '\0');
    for (char& b : flood)
        b = static_cast<char>(random() & 0xFF);
    Decoder d;
    std::uint32_t now = 1000;
    std::size_t keys = 0;
    for (std::size_t pos = 0; pos < flood.size(); pos += 4096) {
        d.Feed(std::string_view(flood).substr(pos, 4096), now);
        keys += Drain(d).size();
        now += 1;
    }
    EXPECT_GT(keys, flood.size() / 4);  // most random bytes are printable or control keys
    ExpectIdleAndDownArrives(d, now);

    // Unread: the decoder keeps the newest events and the real key is among them.
    Decoder unread;
    unread.Feed(flood, 1000);
    unread.Feed(kDown, 1001);
    unread.Advance(1001 + kPause);
    EXPECT_FALSE(unread.Incomplete());
    const std::vector<int> left = Drain(unread);
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(left.back() == kDownScan || left.back() == kAltDownScan);
}

}  // namespace
