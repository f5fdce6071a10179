#pragma once

// A new note in a scratch SDK cache folder, for tests that need pages of a note.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace kavel_test {

// A note of pageCount pages of w x h in "<scratch>/app", the scratch folder being the process's
// SDK cache folder meanwhile (cache); with a screen size other than 0 x 0 the process's screen has
// that size meanwhile too. When it goes the note is closed and its folder removed, and the cache
// folder and the screen size are what they were.
struct ScratchNote {
    ScratchCacheFolder cache;
    Orvi::NoteDoc note;
    std::vector<Orvi::PageDoc*> pages;
    Orvi::PageDoc* page = nullptr;  // the first page

    ScratchNote(int pageCount, int w, int h, int screenW = 0, int screenH = 0)
        : screenBefore_{Orvi::System::GetScreenWidth(), Orvi::System::GetScreenHeight()},
          screenSet_(screenW != 0 || screenH != 0) {
        if (screenSet_) Orvi::System::SetScreenSize(screenW, screenH);
        std::filesystem::create_directories(cache.dir() / "app");
        EXPECT_TRUE(note.Construct(Str(cache.dir() / "app").get(), w, h));
        for (int i = 0; i < pageCount; ++i) {
            pages.push_back(note.AppendPage(w, h));
            EXPECT_NE(pages.back(), nullptr);
        }
        if (!pages.empty()) page = pages.front();
    }
    ~ScratchNote() {
        note.Close(true);
        if (screenSet_) Orvi::System::SetScreenSize(screenBefore_[0], screenBefore_[1]);
    }
    ScratchNote(const ScratchNote&) = delete;
    ScratchNote& operator=(const ScratchNote&) = delete;

private:
    int screenBefore_[2];
    bool screenSet_;
};

}  // namespace kavel_test
