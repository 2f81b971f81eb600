// Random terminal input for the key decoder. An input is the bytes a terminal sent; a
// hash of them picks how they are cut into reads and how much time passes between the
// reads, so one corpus file serves both this fuzzer and the regression test that
// replays the corpus (tests/os2/keydecode_corpus_test.cpp).
// It must never crash, every key it makes is a real one, nothing is left waiting after
// the pause, a Down arrow typed after the garbage still arrives (after a paste's gap
// when the garbage opened a paste), and reads split within the pause decode as one read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "os2/keydecode.h"

namespace {

constexpr std::string_view kDown = "\x1b[B";
constexpr std::uint8_t kDownScan = 0x50, kAltDownScan = 0xA0;

// Drains the decoder; the scan code of the last key (0 when none came).
std::uint8_t Drain(keydecode::Decoder& d, std::vector<int>* keys = nullptr)
{
    std::uint8_t last = 0;
    keydecode::Event e;
    while (d.Next(e)) {
        if (e.kind != keydecode::Event::Kind::Key)
            continue;
        if (e.key.ch == 0 && e.key.scan == 0)
            std::abort();  // a key without character and scan code is no key
        last = e.key.scan;
        if (keys)
            keys->push_back(e.key.ch << 8 | e.key.scan);
    }
    return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::uint32_t seed = 2166136261u;  // FNV-1a of the input
    for (unsigned char c : bytes)
        seed = (seed ^ c) * 16777619u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };

    // Reads of 1 to 32 bytes, 0 to 45 ms apart: some pauses end a sequence midway.
    keydecode::Decoder d;
    std::uint32_t now = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::uint32_t r = next();
        const std::size_t length = 1 + (r & 31);
        now += ((r >> 5) & 3) * 15u;
        d.Feed(bytes.substr(pos, length), now);
        pos += length;
        Drain(d);
        d.ShiftState(now);
    }
    d.Advance(now + keydecode::kEscPauseMs);
    if (d.Incomplete())
        std::abort();  // the pause resolves whatever was left
    Drain(d);
    now += keydecode::kEscPauseMs + 1;
    if (d.Pasting())
        now += keydecode::kPasteGapMs;  // until then a Down is pasted text
    d.Feed(kDown, now);
    d.Advance(now + keydecode::kEscPauseMs);
    if (d.Incomplete() || Drain(d) != kDownScan)
        std::abort();  // a key after the pause arrives as itself

    // The same bytes in one read with Down right behind them: Down still arrives,
    // as Alt+Down when the garbage ended in an Esc.
    keydecode::Decoder whole;
    std::string buffer(bytes);
    buffer += kDown;
    whole.Feed(buffer, 0);
    whole.Advance(keydecode::kEscPauseMs);
    const bool escLast = !bytes.empty() && bytes.back() == '\x1b';
    if (whole.Incomplete())
        std::abort();
    const std::uint8_t last = Drain(whole);
    if (!whole.Pasting() && last != (escLast ? kAltDownScan : kDownScan))
        std::abort();

    // One read against one byte per read, 1 ms apart: the same keys.
    std::vector<int> once, each;
    keydecode::Decoder a, b;
    a.Feed(bytes, 0);
    a.Advance(keydecode::kEscPauseMs);
    Drain(a, &once);
    std::uint32_t t = 0;
    for (char c : bytes) {
        b.Feed(std::string_view(&c, 1), t++);
        Drain(b, &each);
    }
    b.Advance(t + keydecode::kEscPauseMs);
    Drain(b, &each);
    if (once != each)
        std::abort();
    return 0;
}
