// Paths typed into dialogs: Linux users type host paths ("/srv/backup"). A text that
// starts with "/" is turned into the OS/2 path of the drive that holds it, as the
// command line does.
#pragma once

#include <string>

// When path starts with "/", replaces it with the drive path that holds it and returns
// 0; a host path on no drive (or too long for its drive) shows a box that says so and
// returns the layer's code, path unchanged. Any other text is left alone (0).
int TakeHostPath(std::string& path);
