// The floors of src/: every #include "folder/file.h" of a file in another folder must
// name a floor below its own (the table the build links by, in floors.inc), src/os2
// includes nothing above it, and no file outside src/os2 includes a POSIX or Linux
// header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FloorRow {
    const char* floor;
    const char* below;  // the floors it links directly, comma-separated
};
constexpr FloorRow FloorTable[] = {
#include "floors.inc"
};

// Every floor a floor may include: those it links and, through them, theirs.
std::map<std::string, std::set<std::string>> AllowedIncludes()
{
    std::map<std::string, std::set<std::string>> direct;
    for (const FloorRow& row : FloorTable) {
        std::stringstream list(row.below);
        std::string item;
        while (std::getline(list, item, ','))
            direct[row.floor].insert(item);
    }
    std::map<std::string, std::set<std::string>> closure;
    for (const FloorRow& row : FloorTable) {
        std::set<std::string>& reach = closure[row.floor];
        std::vector<std::string> todo(direct[row.floor].begin(), direct[row.floor].end());
        while (!todo.empty()) {
            const std::string next = todo.back();
            todo.pop_back();
            if (!reach.insert(next).second)
                continue;
            for (const std::string& further : direct[next])
                todo.push_back(further);
        }
    }
    closure["os2"] = {};
    return closure;
}

struct Include {
    std::string file;  // relative to src/
    int line = 0;
    std::string target;
};

std::vector<Include> IncludesOf(const fs::path& src, const std::regex& pattern)
{
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (std::regex_search(text, m, pattern))
                found.push_back({fs::relative(entry.path(), src).string(), line, m[1].str()});
        }
    }
    return found;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TEST(Floors, EveryIncludeNamesAFloorBelow)
{
    const fs::path src = fs::path(KYP_SOURCE_DIR) / "src";
    const auto allowed = AllowedIncludes();
    const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> wrong;
    for (const Include& inc : IncludesOf(src, quoted)) {
        const std::string from = FolderOf(inc.file);
        const std::string to = FolderOf(inc.target);
        if (to.empty() || to == from)
            continue;
        const auto it = allowed.find(from);
        if (it == allowed.end()) {
            wrong.push_back(inc.file + ":" + std::to_string(inc.line) + ": folder " + from + " is no floor");
            continue;
        }
        if (!it->second.contains(to))
            wrong.push_back(inc.file + ":" + std::to_string(inc.line) + ": " + from + " may not include " +
                            inc.target);
    }
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
}

TEST(Floors, OnlyTheOs2LayerIncludesHostHeaders)
{
    const fs::path src = fs::path(KYP_SOURCE_DIR) / "src";
    const std::regex angled(R"(^\s*#\s*include\s*<([^>]+)>)");
    // The C library's POSIX and Linux headers; the C++ standard library is everybody's.
    const std::regex host(R"(^(unistd|fcntl|dirent|termios|pthread|poll|signal|dlfcn|pwd|grp|spawn|syslog|)"
                          R"(sched|semaphore|glob|fnmatch|wordexp|utime|mntent|libgen|)"
                          R"(sys/.*|linux/.*|asm/.*|netinet/.*|arpa/.*|net/.*)\.h$)");
    std::vector<std::string> wrong;
    for (const Include& inc : IncludesOf(src, angled))
        if (FolderOf(inc.file) != "os2" && std::regex_match(inc.target, host))
            wrong.push_back(inc.file + ":" + std::to_string(inc.line) + ": <" + inc.target + ">");
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
}

}  // namespace
