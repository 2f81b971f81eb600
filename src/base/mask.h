// Wildcard matching of names against the file, directory and mark masks.
#pragma once

#include <string_view>

// 1 when name matches mask, else 0. "*" and "*.*" match every name (also "." and "..");
// otherwise "*" matches any run of characters, also none, and "?" exactly one. Each
// character of the name is taken through UpperChar before it is compared; the mask is
// used as it is, so masks are kept in upper case.
int MatchMask(std::string_view name, std::string_view mask);
