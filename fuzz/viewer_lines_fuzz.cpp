// The viewer's line rules over arbitrary file contents: every line of every presentation
// advances, stays inside the file and gives a screen line of 79 columns, and going up
// from the end meets the same line starts as going down (within the scan limit, which
// these inputs never reach).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "viewer/lines.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root()
{
    static const fs::path root = [] {
        const fs::path r = fs::temp_directory_path() / ("kyp-lines-fuzz-" + std::to_string(std::random_device{}()));
        fs::create_directories(r);
        ::setenv("KYP_DRIVES", ("C=" + r.string()).c_str(), 1);
        Os2ReloadDriveTable();
        return r;
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(Root() / "f.bin", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                             static_cast<std::streamsize>(size));
    HFILE file = 0;
    std::uint16_t action = 0;
    if (DosOpen("C:\\F.BIN", file, action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE))
        std::abort();
    for (int presentation = 0; presentation < 3; ++presentation) {
        ViewText text;
        text.Open(file, 2048);
        if (text.TakeFileSize() != 0 || text.FileSize() != size) std::abort();
        text.SetLayout(presentation == 1 ? LAYOUT_RAW : LAYOUT_FORMATTED);
        text.hex = presentation == 2;
        std::vector<std::uint64_t> starts;
        for (std::uint64_t p = 0; p < size;) {
            const LineExtent line = text.Line(p);
            if (line.advance == 0 || p + line.advance > size || line.length > line.advance) std::abort();
            const std::string shown = text.hex ? HexLineText(p, text.At(p), line.length, HexColumnsFor(size))
                                               : TextLineText(text.At(p), line, text.layout, 3);
            if (shown.size() != VIEW_COLS) std::abort();
            starts.push_back(p);
            p += line.advance;
        }
        if (presentation == 0) {
            std::size_t i = starts.size();
            for (std::uint64_t p = size; p > 0;) {
                p = text.LineUp(p);
                if (i == 0 || p != starts[--i]) std::abort();
            }
        }
    }
    DosClose(file);
    return 0;
}
