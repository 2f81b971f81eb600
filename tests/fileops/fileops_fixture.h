// The tests of the file commands: the drives of the copy tests (C: and D: on fixture
// folders, more on tmpfs mounts), entry lists as the file panel holds them, and a
// command run on the program's thread while the test answers its boxes in order,
// typing into its fields.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/shared.h"
#include "fileops/confirm.h"
#include "fileops/copy_fixture.h"
#include "os2/dosfile.h"
#include "panel/entries.h"

namespace fileopstest {

using namespace copytest;

// Types text as the keyboard thread would, a few keys at a time (the key queue holds
// 30), each lot once the program has read the one before.
inline void TypeText(const std::string& text)
{
    for (std::size_t at = 0; at < text.size(); at += 20) {
        WaitUntilReading();
        for (char ch : text.substr(at, 20)) testsupport::QueueKey(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
        DosSemClear(SemKeyArrived);
    }
}

// An answer that types text into the field on the screen (once it shows onScreen) and
// ends it with last; after are queued behind last (typed ahead for what follows).
inline Answer Typing(const std::string& onScreen, const std::string& text, KeyCode last = KEY_ENTER,
                     const std::vector<KeyCode>& after = {})
{
    return Answer{onScreen, last, [text] { TypeText(text); }, after};
}

// One entry of a list: its name as the panel holds it and its mark.
struct Listed {
    std::string name;
    bool marked = false;
};

struct EntriesFree {
    void operator()(EntryArray* e) const { FreeEntryArray(e); }
};
using Entries = std::unique_ptr<EntryArray, EntriesFree>;

// The entries 1..n of the names, with the attributes and sizes the layer gives them.
inline Entries List(const std::vector<Listed>& names)
{
    Entries list(NewEntryArray("test"));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        SetEntryName(*list, names[i].name, index);
        FileEntry& e = (*list)[index];
        e.marked = names[i].marked ? 1 : 0;
        FileStatus st;
        if (DosQPathInfo(names[i].name, 1, st) == NO_ERROR) {
            e.attr = st.attrFile;
            e.size = st.cbFile;
        }
    }
    return list;
}

inline std::string NameOf(const EntryArray& list, int index) { return EntryName(list[index]); }

class FileopsFixture : public CopyFixture {
protected:
    void SetUp() override
    {
        CopyFixture::SetUp();
        ResetFileops();
    }

    // Runs routine as the program and answers the boxes in order (a box that is not
    // expected fails the test; the routine is then answered with Esc until it ends).
    // Each answer's meanwhile runs once its box is up (to read the screen).
    template <class R>
    R Run(const std::function<R()>& routine, const std::vector<Answer>& answers)
    {
        return Ask<R>(routine, answers);
    }
    int RunInt(const std::function<int()>& routine, const std::vector<Answer>& answers)
    {
        return Run<int>(routine, answers);
    }
    // What the screen showed while a box was up.
    static std::function<void()> Keep(std::string& screen)
    {
        return [&screen] { screen = vterm::Screen(); };
    }
};

}  // namespace fileopstest
