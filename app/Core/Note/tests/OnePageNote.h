#pragma once

// A new note of one 800 x 1200 page in a scratch SDK cache folder, for the note core's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NoteDocHelper/NoteDocHelper.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "orvi/PageDoc.h"

class OnePageNoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(app());
        ASSERT_TRUE(note_.construct(app(), 800, 1200));
        page_ = note_.AppendPage();
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override { note_.Close(true); }
    std::string app() const { return cache_.path() + "/app"; }

    kavel_test::ScratchCacheFolder cache_;
    ControlCore::CNoteDocHelper note_;
    Orvi::PageDoc* page_ = nullptr;
};
