// The search core against its definition: for any pattern, any text, either case rule
// and any split of the text into stream pieces, the first match is the one a plain
// compare at every start finds. Hex texts are outside input too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "viewer/search.h"

namespace {

std::int64_t Naive(const SearchForms& f, const std::string& text)
{
    const std::size_t m = f.upper.size();
    if (m == 0 || text.size() < m) return -1;
    for (std::size_t i = 0; i + m <= text.size(); ++i) {
        std::size_t j = 0;
        while (j < m && (text[i + j] == f.upper[j] || text[i + j] == f.lower[j])) ++j;
        if (j == m) return static_cast<std::int64_t>(i);
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Byte 0: flags and pattern length; byte 1: the piece size; then the pattern, the text.
    if (size < 2) return 0;
    const bool ignoreCase = data[0] & 0x80;
    const std::size_t m = std::min<std::size_t>(data[0] & 0x3F, size - 2);
    const std::size_t piece = 1 + data[1];
    const std::string pattern(reinterpret_cast<const char*>(data + 2), m);
    const std::string text(reinterpret_cast<const char*>(data + 2 + m), size - 2 - m);

    const SearchForms forms = (data[0] & 0x40) ? ByteForms(pattern) : TextForms(pattern, ignoreCase);
    const std::int64_t expected = Naive(forms, text);
    if (FindForms(forms, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) != expected) std::abort();
    StreamSearch stream(forms);
    std::int64_t found = -1;
    for (std::size_t at = 0; at < text.size() && found < 0; at += piece)
        found = stream.Feed(reinterpret_cast<const std::uint8_t*>(text.data()) + at, std::min(piece, text.size() - at));
    if (found != expected) std::abort();

    std::string bytes;
    if (ParseHexBytes(text, bytes) != static_cast<int>(bytes.size()) || bytes.size() > text.size() / 2) std::abort();
    return 0;
}
