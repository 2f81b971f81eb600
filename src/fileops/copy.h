// The copy engine: one file copied completely (data, EAs, dates, attribute word and
// what the host keeps beside them), and what every copying, moving and directory-making
// command shares: the overwrite question, the directory test and the making of a
// missing directory path. The batch state (totals, rate window, "Rest without
// confirm") is in fileops/confirm.h.
//
// A copy command runs, per batch:
//
//   BatchConfirm = 1; BeginCopyBatch(); CopyingBox(1);          the caller
//   for each file:
//       ConfirmOn && BatchConfirm ? CopyOneFileConfirmed(..., answer) : CopyOneFile(...)
//       (the question only where the target exists)  shows its own error boxes
//       answer 0 or 'Y': copied; 'R': copied, BatchConfirm = 0; 'N': skipped;
//       Esc: skipped, end of the batch
//   CopyingBox(0);                                               the caller
//
// One CopyOneFile call:
//
//   open source --fails--> "EA DATA. SF"/"SWAPPER.DAT": 0 | Retry ? no: code
//      |
//   read its EAs (a failure is shown; the copy goes on without them) and its status
//      |
//   make target new with the EAs --it exists--> the source itself? yes: message, 5
//      |                                           | no
//      |                                        replace it with the EAs --fails--> Retry ? no: code
//      |   (EAs the target cannot keep: Continue ? yes: made without them)
//   +-> Esc or Cancel? --> "Continue ?" no: -27 ---------------------------+
//   |   DosCopyBlock                                                       |
//   |     read error  --> Retry ? yes: read on | no: code, partial target kept
//   |     write error --> target deleted; Retry ? yes: whole file again | no: code
//   +-- data moved; 0 bytes: end                                          |
//      |                                                                   |
//   close target                                                target deleted
//      |--fails--> target deleted; the code
//   dates, attribute word, host metadata
//   close source
#pragma once

#include <cstdint>
#include <string>

#include "console/keys.h"

// The most bytes one DosCopyBlock call of CopyOneFile moves. Cancel, the figures and the
// rate are looked at between calls.
constexpr std::uint64_t CopyBlockBytes = 4u << 20;
// The figures of the "Copying File(s)" window are drawn at most this often during one
// file (and always when it ends, before a question, and when the file is done).
constexpr std::uint32_t CopyDrawIntervalMs = 80;

// Copies source onto target, both complete paths (relative ones are taken in the
// current directory). An existing target is replaced without a question (the caller
// asked ConfirmOverwrite). Draws into the "Copying File(s)" window when the caller has
// opened it (CopyingBox of ui/progress.h) and polls Esc and its Cancel button between
// blocks. Returns:
//   0    copied; also a source named "EA DATA. SF" or "SWAPPER.DAT" that cannot be
//        opened (skipped silently, no target made)
//   -27  cancelled (Esc or Cancel, then No to "Continue ?"): the target is deleted
//   > 0  the OS/2 code of the failing call, after its error box: a source or target
//        that cannot be opened (no target made), a read error (the part written stays,
//        without the source's dates and attribute), a write error or a full disk (112;
//        the target is deleted), a target whose close fails (the target is deleted);
//        5 when source and target are one file (nothing is opened for writing)
// After the data the target gets the source's EAs (given at its creation), its dates,
// its attribute word, then the permission bits, owner, exact times and the other host
// metadata (DosCopyMetadata). Adds every byte written to CopyStats.
int CopyOneFile(const std::string& source, const std::string& target);

// CopyOneFile with the overwrite question: where the target exists, ConfirmOverwrite
// (source, target, inBatch) is asked before it is opened for writing, and answer gets
// its key: 'Y' or 'R' copy; 'N' or 27 leave the target as it is (the result is then
// 0 and nothing was written). answer is 0 when the target was new (no question, and
// no query of a target that does not exist). The caller acts on 'R' (BatchConfirm) and
// 27 (the end of its batch).
int CopyOneFileConfirmed(const std::string& source, const std::string& target, int inBatch, KeyCode& answer);

// The overwrite question for a copy of source onto target, with both sizes, dates and
// times: " ~Yes ", " ~Rest without confirm " (only when inBatch is 1, for one file of
// several), " ~No ", " ~Compare " (only when both sizes are equal and a comparison is
// installed, see SetFileComparer) and " ~Cancel~ "; No is the default. Compare shows
// the comparison's result and asks again. Returns 0 without a question when the target
// does not exist, and when source and target are one file (CopyOneFile then refuses
// with its message); otherwise the answer: 'Y', 'R', 'N' or 27.
KeyCode ConfirmOverwrite(const std::string& source, const std::string& target, int inBatch);

// 1 when path names an existing directory (a trailing '\' is allowed), a drive root
// ("C:\"), "\" or the root of a UNC share ("\\server\share" with or without its '\');
// else 0.
int IsDirectory(const std::string& path);

// Makes every missing directory of path, from the root down, each with a "Creating: "
// box for a moment; a failure shows the error box with the partial path and "Retry ?".
// Afterwards the EAs of eaSource are copied onto path (CopyEAs of ea/ea.h; an empty
// eaSource: none). Returns 0 or the OS/2 code of the directory that could not be made
// (the directories made before it stay).
int CreatePath(const std::string& eaSource, const std::string& path);

// The byte comparison behind the Compare button: compares source and target from
// offset start; mismatch is the offset of the first differing byte, or -1. Returns 0
// when both were read to the end, -27 when cancelled, else the OS/2 code of the failed
// open or read (after its own error box). It writes its progress into the open
// "Comparing Files" window (ComparingBox of ui/progress.h), whose caller has written
// the two paths and "Bytes compared".
using FileComparer = int (*)(const std::string& source, const std::string& target, std::uint64_t start,
                             std::int64_t& mismatch);
// The file comparison installs its routine here; until one is installed the overwrite
// question offers no Compare button. Null removes it.
void SetFileComparer(FileComparer compare);
