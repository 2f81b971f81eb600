// Mouse calls (Mou*) of the OS/2 layer, fed by the terminal's mouse reports (modes
// 1000/1002/1006, SGR form). Button 1 = left, 2 = right, 3 = middle. The terminal
// draws its own pointer, as in a windowed session. The wheel arrives as three Up or
// Down keys on the keyboard side.
#pragma once

#include <cstdint>

#include "os2/os2def.h"

using HMOU = std::uint16_t;

// MOUEVENTINFO state bits.
enum : std::uint16_t {
    MOUSE_MOTION = 0x0001,
    MOUSE_MOTION_WITH_BN1_DOWN = 0x0002,
    MOUSE_BN1_DOWN = 0x0004,
    MOUSE_MOTION_WITH_BN2_DOWN = 0x0008,
    MOUSE_BN2_DOWN = 0x0010,
    MOUSE_MOTION_WITH_BN3_DOWN = 0x0020,
    MOUSE_BN3_DOWN = 0x0040,
};

struct MouEventInfo {
    std::uint16_t fs = 0;
    std::uint32_t time = 0;  // milliseconds
    std::uint16_t row = 0;
    std::uint16_t col = 0;
};

struct MouQueInfo {
    std::uint16_t cEvents = 0;
    std::uint16_t cmaxEvents = 30;
};

struct PtrLoc {
    std::uint16_t row = 0;
    std::uint16_t col = 0;
};

struct ScaleFact {
    std::uint16_t rowScale = 16;
    std::uint16_t colScale = 8;
};

enum : std::uint16_t { MOU_NOWAIT = 0, MOU_WAIT = 1 };

APIRET MouOpen(const char* driverName, HMOU& hmou);  // 385 when mouse support is off (KYP_NOMOUSE=1)
APIRET MouClose(HMOU hmou);
APIRET MouReadEventQue(MouEventInfo& event, std::uint16_t& wait, HMOU hmou);
APIRET MouGetNumQueEl(MouQueInfo& info, HMOU hmou);
APIRET MouFlushQue(HMOU hmou);
APIRET MouGetPtrPos(PtrLoc& pos, HMOU hmou);
APIRET MouSetPtrPos(const PtrLoc& pos, HMOU hmou);
APIRET MouGetScaleFact(ScaleFact& scale, HMOU hmou);
APIRET MouSetScaleFact(const ScaleFact& scale, HMOU hmou);
APIRET MouGetNumMickeys(std::uint16_t& mickeysPerCm, HMOU hmou);
APIRET MouGetNumButtons(std::uint16_t& buttons, HMOU hmou);
APIRET MouGetEventMask(std::uint16_t& mask, HMOU hmou);
APIRET MouSetEventMask(std::uint16_t mask, HMOU hmou);
