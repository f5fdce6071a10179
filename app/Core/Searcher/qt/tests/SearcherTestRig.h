#pragma once

// What the searcher's tests share: an open note of a few pages on a real view in a scratch
// program, text boxes put on its pages, listeners that record what the workers report (under a
// lock: they are called on the workers) and a wait for the searcher's worker that runs the UI
// thread's event loop meanwhile.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "Searcher/Searcher.h"
#include "SearcherText/SearcherText.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace searcher_test {

struct SearchRecorder : ControlCore::Searcher::OnSearchListener {
    std::mutex lock;
    int finished = 0;
    std::vector<ControlCore::SearchHit> hits;
    std::vector<int> pages;
    // Called on the worker after each page, outside the lock.
    std::function<void(int)> afterPage;

    void onSearchFinished(std::vector<ControlCore::SearchHit>* list) override {
        std::lock_guard<std::mutex> hold(lock);
        ++finished;
        hits = *list;
    }
    void onSearchProgress(int pageIndex) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            pages.push_back(pageIndex);
        }
        if (afterPage) afterPage(pageIndex);
    }
    int Finished() {
        std::lock_guard<std::mutex> hold(lock);
        return finished;
    }
};

struct ReplaceRecorder : ControlCore::Searcher::OnReplaceListener {
    std::mutex lock;
    std::vector<int> totals;
    void onReplaceAllFinished(int total) override {
        std::lock_guard<std::mutex> hold(lock);
        totals.push_back(total);
    }
    std::vector<int> Totals() {
        std::lock_guard<std::mutex> hold(lock);
        return totals;
    }
};

class SearcherTest : public note_test::NoteTest {
protected:
    void Open(int pages) {
        WriteNote("search.kvx", pages);
        info_ = Info("search.kvx");
        ASSERT_TRUE(note_.construct(&info_));
        ASSERT_TRUE(searcher_.init(nullptr));
        searcher_.setNoteHelper(&note_);
        searcher_.setOnSearchListener(&search_);
        searcher_.setOnReplaceListener(&replace_);
    }
    void TearDown() override {
        searcher_.setNoteHelper(nullptr);
        ControlCore::clearSearchHighlight(nullptr, false);
        note_.destruct();
        NoteTest::TearDown();
    }

    Orvi::ObjectTextBox* AddBox(int pageIndex, const std::u16string& text,
                                Orvi::RectF rect = {40, 60, 440, 260}, float rotation = 0) {
        Orvi::PageDoc* page = note_.getPageDoc(pageIndex);
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        auto box = std::make_unique<Orvi::ObjectTextBox>();
        EXPECT_TRUE(box->Construct());
        box->SetRect(rect, true);
        if (rotation != 0) {
            EXPECT_TRUE(box->SetRotation(rotation));
        }
        Orvi::String units;
        EXPECT_TRUE(units.Construct(reinterpret_cast<const unsigned short*>(text.c_str()),
                                    static_cast<int>(text.size())));
        EXPECT_TRUE(box->SetText(&units));
        EXPECT_TRUE(page->AppendObject(box.get()));
        return box.release();
    }
    static std::u16string TextOf(const Orvi::ObjectTextBox* box) {
        return std::u16string(ControlCore::SearcherText::textOf(box));
    }

    // Runs the event loop until the searcher's worker has ended and been joined; each round
    // calls eachRound first (the UI thread's edits meanwhile).
    void WaitForWorker(const std::function<void()>& eachRound = {}) {
        while (searcher_.isRunning()) {
            if (eachRound) eachRound();
            QCoreApplication::processEvents(eachRound ? QEventLoop::AllEvents
                                                      : QEventLoop::WaitForMoreEvents);
        }
    }

    ControlCore::NoteOpenInfo info_;
    ControlCore::NoteHelper note_;
    ControlCore::Searcher searcher_;
    SearchRecorder search_;
    ReplaceRecorder replace_;
};

}  // namespace searcher_test
