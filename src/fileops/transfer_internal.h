// Pieces of the copy and move commands, for their tests.
#pragma once

#include <string>

#include "os2/dosfile.h"

// Whether the directory dest is source itself or lies inside it: by their texts
// without regard to case (a destination without a drive is compared with the source
// less its drive), and by the objects they name (another drive letter on the same
// directory, a link to it), so that a tree is never copied into itself.
bool TargetInsideSource(const std::string& source, const std::string& dest);

// What a move that has gone on past a failure inside a directory gives: the user has
// been asked and went on, and the entry stays where it was.
constexpr int MoveIncomplete = -2;

// The moves of one command. A move within a file system is DosMove's; where DosMove
// gives 17 (another drive or file system), the entry is copied with the copy engine in
// the "Copying File(s)" window (opened at the first such move, closed with this) and
// the source removed only when its copy is complete, closed without error and equal to
// it in size and last write; a directory goes only when everything in it has gone. A
// failure leaves the source as it was and removes what was copied of that file.
class MoveAcross {
public:
    MoveAcross() = default;
    ~MoveAcross();
    MoveAcross(const MoveAcross&) = delete;
    MoveAcross& operator=(const MoveAcross&) = delete;

    // Moves from to the new name to (its directory exists). Returns 0 moved; an OS/2
    // code when the entry could not be moved (no box shown: the caller's); -27 Esc or
    // Cancel; 'N' (78) No to "Continue ?" after a failure inside a directory; or
    // MoveIncomplete (something inside stays, after its box).
    int Move(const std::string& from, const std::string& to);

private:
    int Entry(const std::string& from, const std::string& to);
    int File(const std::string& from, const std::string& to, const FileStatus& before);
    int Tree(const std::string& from, const std::string& to, const FileStatus& status, bool top);
    void OpenWindow();
    bool opened_ = false;
};
