// Shared set-up of the field and form tests: the virtual terminal with the program's
// screen and queues ready, keys queued straight into the key queue for routines run on
// the test's own thread, and a program thread for tests that type and click while a
// dialog waits.
#pragma once

#include <gtest/gtest.h>

#include "console/console.h"
#include "os2/vterm.h"
#include "support/screen_test_support.h"
#include "ui/field.h"
#include "ui/form.h"

namespace formtest {

using testsupport::Program;
using testsupport::QueueClick;
using testsupport::QueueKey;
using testsupport::QueueKeys;
using testsupport::QueueText;

// Insert mode off, as the program starts.
class ScreenTest : public testsupport::ProgramScreenTest {
protected:
    void SetUp() override
    {
        ProgramScreenTest::SetUp();
        InsertMode = 0;
    }
};

// For tests that click: no button is held from a release an earlier program did not
// read.
class ClickScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Button1Down = 0;
        Button2Down = 0;
    }
};

}  // namespace formtest
