// A virtual 80 x 25 terminal for the console tests, with a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"

class ConsoleScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Start(vterm::Options{}); }
    void TearDown() override
    {
        SetupColors(false);
        SetAttr(0x07);
        vterm::Uninstall();
    }
    void Start(const vterm::Options& options)
    {
        vterm::Uninstall();
        vterm::Install(25, 80, options);
        vterm::SetDateTime(testsupport::DateTimeOf(5, 3, 2024, 14, 7, 9));
        InitScreenGeometry();
        SetAttr(0x07);
    }
    static constexpr const char* kClock = " 5.03.24 14:07:09";

    // Attributes of a run of cells (running on into the next rows), for compact
    // comparisons.
    static std::string Attrs(int row, int col, int len)
    {
        std::string out;
        for (int i = 0; i < len; ++i) {
            const int pos = row * 80 + col + i;
            out.push_back(static_cast<char>(vterm::Attr(pos / 80, pos % 80)));
        }
        return out;
    }
};
