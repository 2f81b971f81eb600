// What every benchmark needs around the code it measures: running the anchor tool
// through the shell with its paths quoted, timing a run, and the median of repeats
// (the machine is shared, so one run says little).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

// s as one word of a POSIX shell command, whatever it holds.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Runs command; a failure is said on standard error, the benchmark goes on.
inline bool Shell(const std::string& command)
{
    if (std::system(command.c_str()) == 0) return true;
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return false;
}

template <class F>
double Seconds(F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of v; 0 when v is empty.
inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time in seconds of runs runs of run, each after setup (not timed).
inline double MedianSeconds(int runs, const std::function<void()>& setup, const std::function<void()>& run)
{
    std::vector<double> took;
    for (int i = 0; i < runs; ++i) {
        if (setup) setup();
        took.push_back(Seconds(run));
    }
    return Median(took);
}

inline double MedianSeconds(int runs, const std::function<void()>& run) { return MedianSeconds(runs, {}, run); }

// files files of 64 KiB to 1 MiB in dir, cut from one stream of random bytes (much
// quicker than a process per file); their names are added to names. Their total size.
inline std::uint64_t MakeRandomFiles(const std::filesystem::path& dir, int files, std::vector<std::string>& names)
{
    std::filesystem::create_directories(dir);
    std::mt19937 random(1);
    std::vector<char> pool(1u << 20);
    std::ifstream("/dev/urandom", std::ios::binary).read(pool.data(), static_cast<std::streamsize>(pool.size()));
    std::uint64_t total = 0;
    for (int i = 0; i < files; ++i) {
        const std::size_t n = 65536 + random() % ((1u << 20) - 65536 + 1);
        names.push_back("file" + std::to_string(i) + ".dat");
        std::ofstream out(dir / names.back(), std::ios::binary);
        std::size_t pos = random() % pool.size(), left = n;
        while (left > 0) {
            const std::size_t take = std::min(left, pool.size() - pos);
            out.write(pool.data() + pos, static_cast<std::streamsize>(take));
            left -= take;
            pos = 0;
        }
        total += n;
    }
    return total;
}

}  // namespace bench
