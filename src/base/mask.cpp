#include "base/mask.h"

#include <cstddef>

#include "base/format.h"

namespace {

bool CharMatches(char maskChar, char nameChar)
{
    return maskChar == '?' || maskChar == UpperChar(nameChar);
}

}  // namespace

int MatchMask(std::string_view name, std::string_view mask)
{
    if (mask == "*.*" || mask == "*") {
        return 1;
    }
    const std::size_t nameEnd = name.size();
    const std::size_t maskEnd = mask.size();
    std::size_t n = 0;
    std::size_t m = 0;

    // The literal start; a "?" needs a name character.
    while (n < nameEnd && m < maskEnd && CharMatches(mask[m], name[n])) {
        ++n;
        ++m;
    }

    // Each "*" with a segment behind it: find the segment's first place in the rest of
    // the name. A last segment must end with the name; one followed by "*" may match
    // anywhere.
    while (n < nameEnd && m < maskEnd && mask[m] == '*' && m + 1 < maskEnd) {
        ++m;
        std::size_t segmentEnd = mask.find('*', m);
        if (segmentEnd == std::string_view::npos) {
            segmentEnd = maskEnd;
        }
        const std::size_t segmentLength = segmentEnd - m;
        bool found = false;
        for (std::size_t at = n; at < nameEnd; ++at) {
            std::size_t k = 0;
            while (k < segmentLength && at + k < nameEnd && CharMatches(mask[m + k], name[at + k])) {
                ++k;
            }
            if (k == segmentLength &&
                (segmentEnd < maskEnd || at + k == nameEnd)) {
                n = at + k;
                m = segmentEnd;
                found = true;
                break;
            }
        }
        if (!found) {
            n = nameEnd;
        }
    }

    if (n == nameEnd && m == maskEnd) {
        return 1;
    }
    return mask.substr(m) == "*" ? 1 : 0;
}
