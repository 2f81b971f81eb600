// A test program that is also its own echo fixture (the ELF program the tests start):
// started with KYP_ECHO_OUT set, it writes its working directory, KYP_ECHO_VALUE (or
// "<unset>") and its arguments there, NUL-separated, then ends with the signal
// KYP_ECHO_SIGNAL or the exit code KYP_ECHO_EXIT (0) before any test runs.
//
//   const bool kEchoFixture = testsupport::BeEchoFixtureWhenAsked();
//
// Only the standard library is used: nothing else is set up that early.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

inline bool BeEchoFixtureWhenAsked()
{
    const char* out = std::getenv("KYP_ECHO_OUT");
    if (!out)
        return false;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const char* value = std::getenv("KYP_ECHO_VALUE");
    {
        std::ofstream f(out, std::ios::binary);
        f << std::filesystem::current_path().string() << '\0' << (value ? value : "<unset>") << '\0' << args;
    }
    if (const char* sig = std::getenv("KYP_ECHO_SIGNAL")) {
        std::signal(std::atoi(sig), SIG_DFL);
        std::raise(std::atoi(sig));
    }
    const char* code = std::getenv("KYP_ECHO_EXIT");
    std::_Exit(code ? std::atoi(code) : 0);
}

}  // namespace testsupport
