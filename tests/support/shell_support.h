// Running outside tools from tests: a quoted word for the shell, the output of a
// command, and whether a tool is installed (tests that need one skip without it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shelltest {

// s as one word of a POSIX shell command, whatever it holds.
inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// The standard output of cmd, whose arguments the test quoted; standard error is dropped.
inline std::string Sh(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(("(" + cmd + ") 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace shelltest
