// Pieces of the copy engine that are pure logic, for its tests.
#pragma once

#include <cstdint>
#include <string>

#include "fileops/confirm.h"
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
