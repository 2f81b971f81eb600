// A fixture directory under /tmp mapped as drive X: (KYP_DRIVES) and made the current
// drive and directory, so that no test touches the user's files, with an entry array
// to read it into.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "os2/dosfile.h"
#include "panel/entries.h"
#include "support/screen_test_support.h"

namespace paneltest {

constexpr std::uint16_t DriveX = 24;

struct FreeArray {
    void operator()(EntryArray* a) const { FreeEntryArray(a); }
};
using ArrayPtr = std::unique_ptr<EntryArray, FreeArray>;

class DriveXTest : public ::testing::Test {
protected:
    // prefix starts the name of the directory under /tmp.
    explicit DriveXTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        root_ = testsupport::UniqueTempPath(prefix_);
        ASSERT_TRUE(std::filesystem::create_directory(root_));
        testsupport::MapDrives("X=" + root_.string());
        ASSERT_EQ(DosSelectDisk(DriveX), NO_ERROR);
        ASSERT_EQ(DosChDir("X:\\"), NO_ERROR);
        entries_.reset(NewEntryArray("test"));
    }
    void TearDown() override { testsupport::RemoveTree(root_); }

    void MakeDir(const std::string& relative) { ASSERT_TRUE(std::filesystem::create_directories(root_ / relative)); }

    std::filesystem::path root_;
    ArrayPtr entries_;

private:
    std::string prefix_;
};

}  // namespace paneltest
