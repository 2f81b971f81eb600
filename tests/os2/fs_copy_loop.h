// One file copy through the layer in the copy engine's order, without the screen:
// the same-file refusal, the source's EAs, the source opened and its status read, the
// target made with the EAs, the data in blocks, then the dates, the attribute word and
// the host's metadata. A failed write removes the target at once; a failed read keeps
// what was written. Shared by the copy tests and the copy benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os2/dosfile.h"

struct CopyOutcome {
    APIRET rc = NO_ERROR;
    std::uint16_t side = COPY_SIDE_NONE;  // whose call failed
    std::uint64_t bytes = 0;              // what the blocks reported
    std::uint64_t blocks = 0;             // DosCopyBlock calls
    bool looped = false;                  // more calls than the file can need
};

inline CopyOutcome CopyLikeTheEngine(const std::string& source, const std::string& target,
                                     std::uint64_t blockSize = 1 << 20, std::uint64_t maxBlocks = 1u << 24)
{
    CopyOutcome out;
    bool same = false;
    if ((out.rc = DosQSameFile(source, target, same)) != NO_ERROR) return out;
    if (same) {
        out.rc = ERROR_ACCESS_DENIED;
        return out;
    }
    FileStatus size;
    FeaList eas;
    bool haveEas = false;
    if (DosQPathInfo(source, 2, size) == NO_ERROR && size.cbList > 4) {
        std::vector<std::uint8_t> bytes;
        haveEas = DosQPathInfo(source, 4, bytes, 65496) == NO_ERROR &&
                  FeaListFromBytes(bytes.data(), bytes.size(), eas) == NO_ERROR;
    }
    HFILE in = 0, to = 0;
    std::uint16_t action = 0;
    if ((out.rc = DosOpen(source, in, action, 0, 1, OPEN_ACTION_OPEN_IF_EXISTS, 0x00C0)) != NO_ERROR) {
        out.side = COPY_SIDE_SOURCE;
        return out;
    }
    FileStatus status;
    if ((out.rc = DosQFileInfo(in, 1, status)) != NO_ERROR) {
        DosClose(in);
        return out;
    }
    if ((out.rc = DosOpen2(target, to, action, 0, 0, 0x0012, 0x11, haveEas ? &eas : nullptr)) != NO_ERROR) {
        out.side = COPY_SIDE_TARGET;
        DosClose(in);
        return out;
    }
    for (;;) {
        std::uint64_t n = 0;
        out.rc = DosCopyBlock(in, to, blockSize, n, out.side);
        ++out.blocks;
        out.bytes += n;
        if (out.rc != NO_ERROR || n == 0) break;
        if (out.blocks > maxBlocks) {
            out.looped = true;
            break;
        }
    }
    DosClose(to);
    if (out.rc == NO_ERROR && !out.looped) {
        DosSetPathInfo(target, 1, status, haveEas ? DSPI_WRTTHRU : 0);
        DosSetFileMode(target, status.attrFile);
        DosCopyMetadata(in, target);
    } else if (out.side == COPY_SIDE_TARGET) {
        DosSetFileMode(target, 0);
        DosDelete(target);
    }
    DosClose(in);
    return out;
}
