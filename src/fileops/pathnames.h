// How the file operations take names apart and put them together. An entry's name is
// a plain name in the current directory, or an absolute path when the list holds File
// Find results; targets are typed either way.
#pragma once

#include <string>
#include <string_view>

// A name that starts with '\' or has ':' as its second character ("C:\A", "\A", "C:A").
bool IsAbsoluteName(std::string_view name);
// Whether text holds '*' or '?'.
bool HasWildcards(std::string_view text);
// dir and name with one backslash between them; none after a dir that ends in '\' or
// ':', and name alone when dir is empty ("C:\" and "A" give "C:\A").
std::string JoinName(std::string_view dir, std::string_view name);
// name when it is absolute, else dir and name joined.
std::string FullName(std::string_view dir, std::string_view name);
// The text up to and including the last '\' or ':' of name ("" when it has none).
std::string DirectoryPart(std::string_view name);
// path without its trailing backslash, except where that leaves a root ("C:\", "\").
std::string WithoutTrailingSlash(std::string path);
// The current directory of the current drive as a full path ("C:\DIR"; "C:\" at the
// root); "" when it cannot be asked.
std::string CurrentDirectoryPath();
