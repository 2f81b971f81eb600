// The search core and SearchInFile.
//
// FindForms looks at sixteen start positions at once: a start can only match where the
// byte there equals a form of the pattern's first byte and the byte m - 1 further on
// equals a form of its last byte; only starts that pass both tests are compared in full.
// For texts that hold the two bytes rarely that leaves a handful of comparisons per
// block, and no start is ever skipped, so overlapping matches are found.
#include "viewer/search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/format.h"
#include "base/shared.h"
#include "console/console.h"
#include "ui/box.h"
#include "ui/progress.h"

std::string FindHex;
int MatchLength = 0;
bool LastSearchHex = false;

namespace {

// Sixteen bytes as one value; the compiler turns the operations below into vector
// instructions where the machine has them.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

Bytes16 Load(const std::uint8_t* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Bytes16 Splat(std::uint8_t b)
{
    Bytes16 v;
    std::memset(&v, b, sizeof v);
    return v;
}

bool MatchesAt(const std::uint8_t* p, const std::uint8_t* up, const std::uint8_t* lo, std::size_t m)
{
    for (std::size_t j = 0; j < m; ++j)
        if (p[j] != up[j] && p[j] != lo[j])
            return false;
    return true;
}

// The size of the file behind the handle when the search began, for the progress figure.
std::uint64_t SearchFileSize = 0;

}  // namespace

void ResetSearch()
{
    FindHex.clear();
    MatchLength = 0;
    LastSearchHex = false;
    SearchFileSize = 0;
}

SearchForms TextForms(std::string_view text, bool ignoreCase)
{
    std::string t(text);
    t = TrimRight(std::move(t));
    SearchForms f{t, t};
    if (ignoreCase) {
        UpperText(f.upper);
        LowerText(f.lower);
    }
    return f;
}

SearchForms ByteForms(std::string_view bytes)
{
    return SearchForms{std::string(bytes), std::string(bytes)};
}

int ParseHexBytes(std::string_view hex, std::string& bytes)
{
    bytes.clear();
    int high = -1;
    for (char c : hex) {
        if (c == ' ')
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    return static_cast<int>(bytes.size());
}

std::int64_t FindForms(const SearchForms& forms, const std::uint8_t* data, std::size_t size)
{
    const std::size_t m = forms.upper.size();
    if (m == 0 || forms.lower.size() != m || size < m)
        return -1;
    const auto* up = reinterpret_cast<const std::uint8_t*>(forms.upper.data());
    const auto* lo = reinterpret_cast<const std::uint8_t*>(forms.lower.data());
    const std::size_t lastStart = size - m;
    const Bytes16 firstUp = Splat(up[0]), firstLo = Splat(lo[0]);
    const Bytes16 lastUp = Splat(up[m - 1]), lastLo = Splat(lo[m - 1]);
    std::size_t i = 0;
    // Sixteen starts i .. i + 15 at a time while all of them are starts a match could have.
    for (; i + 16 <= lastStart + 1; i += 16) {
        const Bytes16 a = Load(data + i);
        const Bytes16 b = Load(data + i + m - 1);
        const Bytes16 hit = reinterpret_cast<Bytes16>(((a == firstUp) | (a == firstLo)) & ((b == lastUp) | (b == lastLo)));
        std::uint64_t lanes[2];
        std::memcpy(lanes, &hit, sizeof lanes);
        if ((lanes[0] | lanes[1]) == 0)
            continue;
        for (int half = 0; half < 2; ++half) {
            std::uint64_t w = lanes[half];
            while (w != 0) {
                const int lane = __builtin_ctzll(w) / 8;
                const std::size_t at = i + static_cast<std::size_t>(half * 8 + lane);
                if (MatchesAt(data + at, up, lo, m))
                    return static_cast<std::int64_t>(at);
                w &= ~(std::uint64_t{0xFF} << (lane * 8));
            }
        }
    }
    for (; i <= lastStart; ++i)
        if (MatchesAt(data + i, up, lo, m))
            return static_cast<std::int64_t>(i);
    return -1;
}

StreamSearch::StreamSearch(SearchForms forms) : forms_(std::move(forms)) {}

std::int64_t StreamSearch::Feed(const std::uint8_t* data, std::size_t size)
{
    const std::size_t m = forms_.upper.size();
    if (m == 0)
        return -1;
    std::int64_t found = -1;
    // A match that began in the bytes fed before: the tail joined with the start of
    // this piece holds every such start, and no match that starts later.
    if (!tail_.empty()) {
        std::string joint = tail_;
        joint.append(reinterpret_cast<const char*>(data), std::min(size, m - 1));
        const std::int64_t at =
            FindForms(forms_, reinterpret_cast<const std::uint8_t*>(joint.data()), joint.size());
        if (at >= 0)
            found = static_cast<std::int64_t>(fed_ - tail_.size()) + at;
    }
    if (found < 0) {
        const std::int64_t at = FindForms(forms_, data, size);
        if (at >= 0)
            found = static_cast<std::int64_t>(fed_) + at;
    }
    // The bytes a match in the next piece could begin with.
    const std::size_t keep = m - 1;
    if (size >= keep) {
        tail_.assign(reinterpret_cast<const char*>(data + size - keep), keep);
    } else {
        tail_.append(reinterpret_cast<const char*>(data), size);
        if (tail_.size() > keep)
            tail_.erase(0, tail_.size() - keep);
    }
    fed_ += size;
    return found;
}

std::int64_t FindInFile(HFILE file, const SearchForms& forms, std::uint64_t start, const SearchProgress& progress,
                        APIRET& rc, std::vector<std::uint8_t>* block)
{
    rc = NO_ERROR;
    if (forms.upper.empty())
        return -1;
    std::uint64_t at = 0;
    if ((rc = DosChgFilePtr(file, static_cast<std::int64_t>(start), FILE_BEGIN, at)) != NO_ERROR)
        return -1;
    // A fresh block costs more than reading a small file: searches of many files bring
    // their own.
    std::vector<std::uint8_t> own;
    std::vector<std::uint8_t>& buffer = block != nullptr ? *block : own;
    if (buffer.size() < SEARCH_BLOCK_SIZE)
        buffer.resize(SEARCH_BLOCK_SIZE);
    StreamSearch search(forms);
    for (;;) {
        std::uint32_t got = 0;
        if ((rc = DosRead(file, buffer.data(), SEARCH_BLOCK_SIZE, got)) != NO_ERROR)
            return -1;
        if (got == 0)
            return -1;
        const std::int64_t match = search.Feed(buffer.data(), got);
        if (match >= 0)
            return static_cast<std::int64_t>(start) + match;
        if (progress && !progress(search.Fed()))
            return RC_CANCELLED;
    }
}

std::int64_t SearchInFile(HFILE file, const std::string& name, std::uint64_t& position, int type, APIRET* readError)
{
    std::uint64_t saved = 0;
    DosChgFilePtr(file, 0, FILE_CURRENT, saved);
    if (type & SEARCH_NEW) {
        std::uint64_t size = 0;
        if (DosChgFilePtr(file, 0, FILE_END, size) == NO_ERROR)
            SearchFileSize = size;
    }
    SearchForms forms;
    if (type & SEARCH_HEX) {
        std::string bytes;
        ParseHexBytes(FindHex, bytes);
        TextSearchText = bytes;
        forms = ByteForms(bytes);
        LastSearchHex = true;
    } else {
        forms = TextForms(TextSearchText, IgnoreCase);
        LastSearchHex = false;
    }
    MatchLength = static_cast<int>(forms.upper.size());

    bool boxOpened = false;
    int shownPercent = -1;
    const std::uint64_t start = position;
    SearchProgress progress;
    if (!(type & SEARCH_NO_PROGRESS)) {
        progress = [&](std::uint64_t done) {
            Window* box = TextSearchWindow;
            if (box == nullptr) {
                box = TextSearchBox(1);
                boxOpened = true;
            }
            if (shownPercent < 0) {
                WinClearRect(box, 2, 1, 2, box->width - 1, AttrWindow);
                WinPutCentered(box, ShortenPath(name, 60), 2, AttrWindow);
            }
            const std::uint64_t total = std::max<std::uint64_t>(SearchFileSize, 1);
            const int percent = static_cast<int>(std::min<std::uint64_t>((start + done) * 100 / total, 100));
            if (percent != shownPercent) {
                WinPutStr(box, "Processed: " + std::to_string(percent) + " %  ", box->height - 1, 5, AttrWindow);
                shownPercent = percent;
            }
            return !(EscPending() || CancelClicked(ProgressButtons));
        };
    }
    APIRET rc = NO_ERROR;
    const std::int64_t result = FindInFile(file, forms, start, progress, rc);
    std::uint64_t ignored = 0;
    DosChgFilePtr(file, static_cast<std::int64_t>(saved), FILE_BEGIN, ignored);
    if (boxOpened)
        TextSearchBox(0);
    if (rc != NO_ERROR) {
        if (readError != nullptr)
            *readError = rc;
        else
            ErrorBox(rc, name.c_str(), 0);
        return -1;
    }
    if (result >= 0)
        position = static_cast<std::uint64_t>(result) + forms.upper.size();
    return result;
}
