// DosSearchPath and the default DPATH. A path variable holds host directories
// separated by ':' (and ';') or OS/2 drive paths separated by ';'; each host
// directory is turned into its drive path, or into the host form when no drive covers
// it (the user's settings live in ~/.config whatever the drive table maps), and the
// name is found in it without regard to case.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "os2/fs_internal.h"

using namespace os2fs;

// The data folder of the install prefix (CMakeLists.txt); none in a build that
// does not name one.
#ifndef KYP_DATA_DIR
#define KYP_DATA_DIR ""
#endif

namespace {

bool IsDrivePath(std::string_view s)
{
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// A host directory as a name the layer resolves: its drive path, else its host form.
std::string SearchName(const std::string& hostDir)
{
    std::string name;
    if (Os2PathFromHost(hostDir, name) == NO_ERROR) return name;
    std::vector<std::string> shown;
    std::string s;
    std::size_t i = 0;
    while (i < hostDir.size()) {
        std::size_t j = hostDir.find('/', i);
        if (j == std::string::npos) j = hostDir.size();
        if (j > i) {
            if (!HostToShown(std::string_view(hostDir).substr(i, j - i), s))
                RememberMangled(s, std::string_view(hostDir).substr(i, j - i));
            shown.push_back(s);
        }
        i = j + 1;
    }
    return HostFormOf(shown);
}

std::vector<std::string> SplitPathList(std::string_view list)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < list.size()) {
        std::size_t j = i;
        while (j < list.size() && list[j] != ';') {
            // A ':' after a single drive letter belongs to the entry ("C:\KYP").
            if (list[j] == ':' && !(j == i + 1 && std::isalpha(static_cast<unsigned char>(list[i])))) break;
            ++j;
        }
        if (j > i) out.emplace_back(list.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

}  // namespace

void DosSetDefaultDPath()
{
    if (const char* dpath = std::getenv("DPATH"); dpath && *dpath) return;
    std::string value;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) value = std::string(xdg) + "/kyp2";
    else if (home && *home) value = std::string(home) + "/.config/kyp2";
    if (!value.empty()) value += ':';
    value += "/etc/kyp2";
    // The installed data folder: the one of the install prefix the program was built
    // for, then <dir>/share/kyp2 beside <dir>/bin/kyp2 for an installation that was
    // put elsewhere (installed with another prefix, or a staged one started in place).
    const std::string installed = KYP_DATA_DIR;
    if (!installed.empty()) value += ':' + installed;
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string prefix(exe, static_cast<std::size_t>(n));
        for (int up = 0; up < 2; ++up) {
            const std::size_t slash = prefix.rfind('/');
            prefix = slash == std::string::npos || slash == 0 ? std::string("/") : prefix.substr(0, slash);
        }
        const std::string beside = prefix == "/" ? std::string("/share/kyp2") : prefix + "/share/kyp2";
        if (beside != installed) value += ':' + beside;
    }
    ::setenv("DPATH", value.c_str(), 0);
}

APIRET DosSearchPath(std::uint16_t control, const std::string& pathRef, const std::string& name,
                     std::string& result)
{
    APIRET rc = NO_ERROR;
    if (Injected("DosSearchPath", rc)) return rc;
    if (control & ~0x7u) return ERROR_INVALID_PARAMETER;
    if (name.empty()) return ERROR_INVALID_NAME;
    Guard g(Lock());
    EnsureInit();
    std::vector<std::string> dirs;
    if (control & SEARCH_CUR_DIRECTORY) dirs.emplace_back(".");
    std::string list = pathRef;
    if (control & SEARCH_ENVIRONMENT) {
        const char* v = std::getenv(pathRef.c_str());
        list = v ? v : "";
    }
    for (std::string& d : SplitPathList(list)) dirs.push_back(std::move(d));

    const bool ignoreErrors = (control & SEARCH_IGNORENETERRS) != 0;
    for (const std::string& entry : dirs) {
        std::string dir = entry;
        if (!entry.empty() && entry[0] == '/') {
            dir = SearchName(entry);
        } else if (!IsDrivePath(entry) && entry != "." && entry.find_first_of("\\/") == std::string::npos &&
                   entry.find(':') != std::string::npos) {
            continue;
        }
        std::string candidate = dir;
        if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/' && candidate.back() != ':')
            candidate += '\\';
        candidate += name;
        Resolved r;
        rc = Resolve(candidate, r, kAllowHostForm);
        if (rc == NO_ERROR && r.exists) {
            HostStat st;
            if (StatAt(AT_FDCWD, r.hostPath.c_str(), st) == 0 && !st.isDir()) {
                result = NameOf(r);
                return NO_ERROR;
            }
            continue;
        }
        if (rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_INVALID_DRIVE ||
            rc == ERROR_INVALID_NAME || rc == ERROR_FILENAME_EXCED_RANGE)
            continue;
        if (!ignoreErrors) return rc;
    }
    return ERROR_FILE_NOT_FOUND;
}
