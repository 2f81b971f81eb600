/*
 * Converts a typed host path into a separate string that replaces the original only on success; a
 * failure shows an error box and returns its code.
 */
#include "ui/hostpath.h"

#include "os2/dosfile.h"
#include "ui/box.h"

int TakeHostPath(std::string& path)
{
    if (path.empty() || path[0] != '/')
        return 0;
    std::string os2;
    const APIRET rc = DosHostPathToOs2(path, os2);
    if (rc == NO_ERROR) {
        path = os2;
        return 0;
    }
    const std::string text = path + "||" +
                             (rc == ERROR_FILENAME_EXCED_RANGE ? "is too long for its drive" : "is on no drive");
    MessageOK(text.c_str(), AttrError);
    return static_cast<int>(rc);
}
