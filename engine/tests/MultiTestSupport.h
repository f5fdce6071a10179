#pragma once

// What the multi-user canvas tests share: a canvas over a bitmap the test owns showing the first
// page of a scratch note, with the recording pen as the ink pen, a local user 1, and a listener
// that records what the canvas reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CanvasTestSupport.h"
#include "Multi/MultiBody.h"
#include "kavel_test/IdleCanvasListener.h"
#include "orvi/Error.h"
#include "orvi/Multi.h"
#include "orvi/PenEvent.h"

namespace engine_test {

// What a multi-user canvas reported: each repaint (nullopt for the whole view), zoom and pick.
struct MultiReports {
    std::vector<std::optional<Orvi::RectF>> updates;
    std::vector<std::vector<float>> zooms;
    std::vector<std::vector<int>> picks;
};

class MultiReportListener : public kavel_test::IdleCanvasListener {
public:
    explicit MultiReportListener(MultiReports* reports) : m_reports(reports) {}
    void onUpdateCanvas(Orvi::RectF* rect, bool) override {
        m_reports->updates.push_back(rect ? std::optional<Orvi::RectF>(*rect) : std::nullopt);
    }
    void onZoom(float x, float y, float ratio) override {
        m_reports->zooms.push_back({x, y, ratio});
    }
    void onColorPickerChanged(int x, int y, int color) override {
        m_reports->picks.push_back({x, y, color});
    }

private:
    MultiReports* m_reports;
};

// One event for the canvas: action, tool, pointer 0 and pointer 1.
inline bool MultiTouch(Orvi::Multi& multi, int user, int action, int tool, float x, float y,
                       float x1 = 0, float y1 = 0) {
    Orvi::PenEvent e;
    EXPECT_TRUE(e.Construct(action, tool, 0, 0, x, y, x1, y1, 1, 0, 0));
    return multi.OnTouch(user, &e);
}

// The events of a stroke through the points: down, moves, up.
inline std::vector<std::pair<int, std::pair<float, float>>> MultiStrokeEvents(
    const std::vector<std::pair<float, float>>& points) {
    std::vector<std::pair<int, std::pair<float, float>>> events;
    for (size_t i = 0; i < points.size(); ++i)
        events.push_back({i == 0                   ? Orvi::PenEvent::ACTION_DOWN
                          : i + 1 == points.size() ? Orvi::PenEvent::ACTION_UP
                                                   : Orvi::PenEvent::ACTION_MOVE,
                          points[i]});
    return events;
}

inline void MultiStroke(Orvi::Multi& multi, int user,
                        const std::vector<std::pair<float, float>>& points, int tool = 2) {
    for (const auto& [action, p] : MultiStrokeEvents(points))
        EXPECT_TRUE(MultiTouch(multi, user, action, tool, p.first, p.second));
}

class MultiCanvasTest : public ::testing::Test {
protected:
    static constexpr int kSide = 128;
    static constexpr int kLocal = 1;

    MultiCanvasTest() : note(2, kSide, kSide) {}
    void SetUp() override {
        PutPen();
        ASSERT_TRUE(multi.Construct(&Table()));
        ASSERT_TRUE(multi.SetBitmap(&view.bitmap));
        multi.SetScreenSize(kSide, kSide);
        ASSERT_TRUE(multi.SetLocalUserId(kLocal));
        ASSERT_TRUE(multi.SetPageDoc(note.page, false));
        multi.SetCanvasEventListener(new MultiReportListener(&reports));
        Orvi::Error::SetError(0);
    }
    virtual void PutPen() { pens.PutRecording("InkPen"); }
    Orvi::MultiBody& body() { return *Orvi::MultiAccess::Body(multi); }
    Orvi::User* UserOf(int id) {
        for (auto& user : body().users)
            if (user->GetId() == id) return user.get();
        return nullptr;
    }
    bool Touch(int user, int action, int tool, float x, float y, float x1 = 0, float y1 = 0) {
        return MultiTouch(multi, user, action, tool, x, y, x1, y1);
    }
    // Inked pixels of the view bitmap (the recording pen's colour) in the rectangle.
    int InkIn(const HeldBitmap& b, int l, int t, int r, int bottom) const {
        int n = 0;
        for (int y = t; y < bottom; ++y)
            for (int x = l; x < r; ++x) n += b.At(x, y) == kRecordingPenInk;
        return n;
    }

    ScratchPens pens;
    CanvasNotePages note;
    HeldBitmap view{kSide, kSide};
    MultiReports reports;
    Orvi::Multi multi;
};

}  // namespace engine_test
