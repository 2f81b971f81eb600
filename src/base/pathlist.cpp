// The path list of recently used target directories.
#include "base/pathlist.h"

#include "base/format.h"

std::array<std::string, PATHLIST_ENTRIES + 1> PathList;

namespace {

bool SamePath(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i]))
            return false;
    }
    return true;
}

}  // namespace

int PathListAdd(const std::string& path)
{
    std::string entry = path.substr(0, PATHLIST_TEXT - 1);
    if (!entry.empty() && entry.back() == '\\') entry.pop_back();
    // An empty entry would end the list early and hide the entries behind it.
    if (entry.find_first_not_of(' ') == std::string::npos) return 1;
    for (std::size_t i = 1; i <= PATHLIST_ENTRIES; ++i) {
        if (SamePath(PathList[i], entry)) return 1;
    }
    for (std::size_t i = PATHLIST_ENTRIES; i > 1; --i) PathList[i] = std::move(PathList[i - 1]);
    PathList[1] = std::move(entry);
    return 0;
}

void PathListClear()
{
    for (std::string& entry : PathList) entry.clear();
}
