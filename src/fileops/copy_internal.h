// Pieces of the copy engine, for its tests and its benchmark.
#pragma once

#include <cstdint>
#include <string>

#include "fileops/confirm.h"
#include "fileops/copy.h"
#include "os2/dosfile.h"

// One step of the data-rate window at millisecond counter now: true with rate (bytes
// per millisecond, that is KB/s) when the window holds more than 100,000 bytes and some
// time has passed; a window older than 5 seconds starts again at now. The counter is
// taken modulo 2^32, so a wrapped counter still gives the time passed.
bool NextRate(CopyStatsRecord& stats, std::uint32_t now, std::uint64_t& rate);
// The rate as the window shows it from "Current data rate:" on: five digits with group
// separators and " KB/s"; a rate of more than five digits in MB/s.
std::string RateText(std::uint64_t rate);

// The text of the overwrite question: both paths, both sizes, dates and times, and
// "Overwrite ?".
std::string OverwriteText(const std::string& source, const std::string& target, const FileStatus& sourceStatus,
                          const FileStatus& targetStatus);
// The buttons of the overwrite question (SB_* of ui/box.h).
std::uint16_t OverwriteButtons(int inBatch, bool sameSize, bool canCompare);

// The figures of one CopyOneFile call in the caller's "Copying File(s)" window (nothing
// is drawn while none is open).
class CopyProgress {
public:
    // The file's name and the labels, as each file (and each new try of it) begins.
    void Prepare(const std::string& source);
    // After every block: the rate window moves on; the figures are drawn when force, or
    // when the last drawing is older than CopyDrawIntervalMs, so that drawing costs
    // nothing beside the data.
    void Figures(std::uint64_t fileBytes, bool force);

private:
    std::uint32_t drawnAt_ = 0;
    bool drawnOnce_ = false;
    std::uint64_t rate_ = 0;
    bool rateNew_ = false;
};
