// Random terminal input for the key decoder: it must never crash, never hold more
// than one incomplete sequence after its pause, and every key it makes is a real one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "os2/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    keydecode::Decoder d;
    std::uint32_t now = 0;
    std::size_t pos = 0;
    // The first byte of each piece says how long the piece is and how much time
    // passes before it, so reads are split and paused in every way.
    while (pos < size) {
        const std::uint8_t control = data[pos++];
        const std::size_t length = std::min<std::size_t>(control & 0x1F, size - pos);
        now += (control >> 5) * 15u;
        d.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now);
        pos += length;
        keydecode::Event e;
        while (d.Next(e)) {
            if (e.kind == keydecode::Event::Kind::Key && e.key.ch == 0 && e.key.scan == 0)
                std::abort();  // a key without character and scan code is no key
        }
        d.ShiftState(now);
    }
    d.Advance(now + keydecode::kEscPauseMs);
    if (d.Incomplete())
        std::abort();  // the pause resolves whatever was left
    keydecode::Event e;
    while (d.Next(e)) {
    }
    return 0;
}
