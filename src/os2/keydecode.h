// The key decoder: terminal input bytes to OS/2 key records (character, PC/AT scan
// code, shift state) and mouse records. It does no I/O and reads no clock: the caller
// feeds bytes and the passing of time (milliseconds of any monotonic counter).
//
// Input is taken apart by small recognisers (CSI, SS3, Esc-prefixed Alt keys, UTF-8,
// control bytes, printable bytes); each answers "mine, complete", "not mine" or "mine,
// incomplete". Only an incomplete sequence waits, for kEscPauseMs after its last byte:
// a lone Esc then becomes the Esc key, a cut sequence is dropped. Bytes that make no
// key (unknown or malformed sequences, invalid UTF-8, characters outside the code
// page) are dropped without touching the keys around them.
//
// Understood: xterm/VT keys with modifiers (CSI 1;m X, CSI n;m ~, SS3, rxvt's $ ^ @
// forms), the Linux console (CSI [A..[E, CSI 1~..), the CSI u form of the kitty
// keyboard protocol with event types and modifier keys, xterm's CSI 27;m;k ~, SGR and
// X10 mouse reports (wheel = three Up or Down keys), Esc-prefixed Alt keys and UTF-8
// text (to the active code page, codepage.h).
//
// Bracketed paste (CSI 200~ text CSI 201~): the text becomes character keys marked
// pasted (KeyRecord::pasted), never commands: printable characters only, without
// modifiers; a tab and each run of line breaks become one blank (line breaks at the
// start and the end are dropped); Esc and the other control bytes go, so an escape
// sequence in the text is text. A paste whose closing bracket never comes ends when
// no byte has come for kPasteGapMs (what follows is typed again). At most
// kMaxPasteKeys characters of one paste are delivered; the rest are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace keydecode {

constexpr std::uint32_t kEscPauseMs = 30;    // how long an incomplete sequence waits
constexpr std::uint32_t kShiftHoldMs = 700;  // inferred Shift lasts this long without keys
constexpr std::size_t kMaxSequence = 64;     // longer escape sequences are dropped
constexpr std::uint32_t kPasteGapMs = 1000;  // a paste without bytes this long has ended
constexpr std::size_t kMaxPasteKeys = 4096;  // characters kept of one paste

struct KeyRecord {
    std::uint8_t ch = 0;     // character (code page), 0 for an extended key
    std::uint8_t scan = 0;   // PC/AT scan code
    std::uint16_t state = 0; // KBDSTF_* shift state that came with the key
    bool pasted = false;     // a character of pasted text, not a typed key
};

struct MouseRecord {
    std::uint16_t fs = 0;    // MOUSE_* state bits (mou.h); 0 = release
    std::uint16_t row = 0;   // 0-based terminal cell
    std::uint16_t col = 0;
    std::uint16_t state = 0; // KBDSTF_* bits reported with the event
};

struct Event {
    enum class Kind : std::uint8_t { Key, Mouse } kind = Kind::Key;
    KeyRecord key;
    MouseRecord mouse;
};

class Decoder {
public:
    // Bytes as read from the terminal at time nowMs (one read or any part of one).
    void Feed(std::string_view bytes, std::uint32_t nowMs);
    // Time has passed: an incomplete sequence older than the pause is resolved.
    void Advance(std::uint32_t nowMs);
    // An incomplete sequence waits; Deadline() is when Advance resolves it.
    // (Inside a paste nothing waits for the pause: the paste has its own bounds.)
    bool Incomplete() const { return (!pending_.empty() && !pasting_) || discarding_; }
    std::uint32_t Deadline() const { return lastByteMs_ + kEscPauseMs; }

    // Takes the oldest decoded event; false when there is none.
    bool Next(Event& event);
    std::size_t EventCount() const { return events_.size(); }

    // The shift state now: the real one once the terminal has reported modifier key
    // events (kitty protocol), else the inferred one (Shift held after a shifted key,
    // and Shift, Ctrl or Alt after a mouse report that carried them, until the next key
    // or report without them or kShiftHoldMs without either).
    std::uint16_t ShiftState(std::uint32_t nowMs) const;
    bool RealShiftState() const { return realKnown_; }
    // Inside a bracketed paste (its closing bracket has not come yet).
    bool Pasting() const { return pasting_; }

    void Reset();

private:
    enum class Match { Complete, NotMine, Incomplete };
    struct Parsed;

    void Process(std::uint32_t nowMs, bool timedOut);
    Match Recognise(std::size_t pos, std::size_t& length, std::uint32_t nowMs);
    Match RecogniseEsc(std::size_t pos, std::size_t& length, std::uint32_t nowMs);
    Match RecogniseCsi(std::size_t pos, std::size_t& length, std::uint32_t nowMs, bool alt);
    Match RecogniseSs3(std::size_t pos, std::size_t& length, std::uint32_t nowMs, bool alt);
    Match RecogniseUtf8(std::size_t pos, std::size_t& length, std::uint32_t nowMs, bool alt);
    void ResolveTimeout(std::uint32_t nowMs);
    bool PasteByte(std::size_t& pos, std::uint32_t nowMs);
    void EndPaste();

    void InterpretCsi(const Parsed& p, std::uint32_t nowMs, bool alt);
    void CsiUKey(std::uint32_t code, std::uint32_t shifted, std::uint32_t text, unsigned mods,
                 unsigned eventType, std::uint32_t nowMs, bool fromXterm27);
    void MouseSgr(unsigned b, unsigned x, unsigned y, bool release, std::uint32_t nowMs);
    void MouseX10(unsigned b, unsigned x, unsigned y, std::uint32_t nowMs);

    // Emitters. mods: xterm modifier bits (1 Shift, 2 Alt, 4 Ctrl).
    void EmitNamed(int named, unsigned mods, std::uint32_t nowMs);
    void EmitChar(char32_t cp, unsigned mods, std::uint32_t nowMs, bool shiftKnown);
    void EmitKey(std::uint8_t ch, std::uint8_t scan, unsigned mods, bool shifted, std::uint32_t nowMs);
    void Push(const Event& e);
    void NoteShift(bool shifted, std::uint32_t nowMs);
    std::uint16_t StateFor(unsigned mods, bool shifted) const;

    std::string pending_;          // bytes of an incomplete sequence
    bool discarding_ = false;      // the rest of an overlong sequence is still coming
    std::uint32_t lastByteMs_ = 0;
    std::deque<Event> events_;
    unsigned buttons_ = 0;         // mouse buttons held: 1 left, 2 right, 4 middle
    bool realKnown_ = false;       // modifier key events seen
    std::uint16_t realState_ = 0;  // KBDSTF_* from those events
    std::uint16_t lockState_ = 0;  // Caps/Num Lock as last reported
    bool inferredShift_ = false;
    std::uint16_t inferredMods_ = 0;  // Ctrl/Alt reported with the last mouse button event
    std::uint32_t lastKeyMs_ = 0;
    bool pasting_ = false;         // between CSI 200~ and CSI 201~
    bool pasteBreak_ = false;      // line breaks passed: a blank if text follows
    std::size_t pastedKeys_ = 0;   // characters of this paste delivered
};

}  // namespace keydecode
