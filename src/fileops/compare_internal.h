// Pieces of the file comparison, for its tests and its benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "os2/os2def.h"

// Bytes each file is read in per step of a comparison (one buffer per file).
constexpr std::uint32_t CompareBlockBytes = 1u << 20;

// One read call: up to want bytes into buffer, the count in got (0 at the end).
using BlockReader = std::function<APIRET(char* buffer, std::uint32_t want, std::uint32_t& got)>;
// Reads until want bytes are there or the reader gives 0 (the end); a short count is
// no end. got is what the block holds, also when a read fails (its code is returned).
APIRET FillBlock(const BlockReader& read, char* buffer, std::uint32_t want, std::uint32_t& got);

// The first index below min(na, nb) at which the blocks differ; when they agree that
// far and their lengths differ, the shorter length; -1 when they are equal.
std::int64_t FirstDifference(const char* a, std::uint32_t na, const char* b, std::uint32_t nb);

// What the result list says of one marked entry.
enum class CompareOutcome { Equal, Mismatch, DifferentSizes, NotFound, Error, Cancelled };
// Its line: the result text padded with blanks to 40 characters, then the name.
// mismatch is the offset of a Mismatch, the sizes those of DifferentSizes.
std::string CompareResultLine(CompareOutcome outcome, std::int64_t mismatch, std::uint64_t sourceSize,
                              std::uint64_t targetSize, const std::string& name);
// The target of an entry's name in directory: directory, a "\" unless it ends in one,
// and the part of the name after its last "\" or ":".
std::string CompareTarget(const std::string& directory, const std::string& name);
