// The figures of a program start measured from both ends: the benchmark is also the
// child it starts (run with KYP_BENCH_STAMP set, it writes the time it began to that file
// and ends), so each start gives the time to the child's first act, the time back and
// the total.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_support.h"

namespace bench {

// Nanoseconds of the steady clock, which the child and the parent share.
inline std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

//   const bool kChildRole = bench::StampWhenAsked();
inline bool StampWhenAsked()
{
    const char* stamp = std::getenv("KYP_BENCH_STAMP");
    if (!stamp) return false;
    std::ofstream(stamp) << NowNs();
    std::_Exit(0);
}

inline std::int64_t ReadStamp(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::int64_t v = 0;
    in >> v;
    return v;
}

inline double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

struct LaunchFigures {
    std::vector<double> first, back, total;  // ms
    void Add(std::int64_t start, std::int64_t stamp, std::int64_t end)
    {
        first.push_back(Ms(stamp - start));
        back.push_back(Ms(end - stamp));
        total.push_back(Ms(end - start));
    }
    void Print(const char* what, int width) const
    {
        std::printf("  %-*s first output %7.3f ms   back %7.3f ms   total %7.3f ms\n", width, what, Median(first),
                    Median(back), Median(total));
    }
};

}  // namespace bench
