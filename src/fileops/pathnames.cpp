/*
 * Splits and joins names purely as text, except for CurrentDirectoryPath, which asks the system.
 * JoinName and DirectoryPart both treat '\' and ':' as separators, so a directory part can be
 * joined to a name again without gaining a second backslash.
 */
#include "fileops/pathnames.h"

#include "os2/dosfile.h"

bool IsAbsoluteName(std::string_view name)
{
    return (!name.empty() && name[0] == '\\') || (name.size() > 1 && name[1] == ':');
}

bool HasWildcards(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

std::string JoinName(std::string_view dir, std::string_view name)
{
    std::string joined(dir);
    if (!joined.empty() && joined.back() != '\\' && joined.back() != ':') joined += '\\';
    joined += name;
    return joined;
}

std::string FullName(std::string_view dir, std::string_view name)
{
    return IsAbsoluteName(name) ? std::string(name) : JoinName(dir, name);
}

std::string DirectoryPart(std::string_view name)
{
    const std::size_t cut = name.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

std::string WithoutTrailingSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
    return path;
}

std::string CurrentDirectoryPath()
{
    std::uint16_t drive = 0;
    std::uint32_t map = 0;
    std::string dir;
    // The drive number is checked before DosQCurDir uses it and before it becomes a letter: 3
    // gives 'A' + 3 - 1, which is 'C'.
    if (DosQCurDisk(drive, map) != NO_ERROR || drive < 1 || drive > 26 || DosQCurDir(drive, dir) != NO_ERROR)
        return {};
    return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + dir;
}
