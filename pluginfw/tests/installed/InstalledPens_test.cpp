// The delivered pen modules as the program meets them: the shipped liborvi_pluginfw finds each
// in the plug-in folder beside the program (<bin>/../lib), the pen manager makes a pen of it, and
// the pen draws a stroke into a bitmap.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "orvi/Bitmap.h"
#include "orvi/Error.h"
#include "orvi/MotionEvent.h"
#include "orvi/OrviPenManager.h"
#include "orvi/PenEvent.h"
#include "orvi/String.h"

namespace {

std::vector<std::string> InstalledPens() {
    std::vector<std::string> pens;
    std::stringstream list(PLUGINFW_INSTALLED_PENS);
    for (std::string pen; std::getline(list, pen, ',');)
        if (!pen.empty()) pens.push_back(pen);
    return pens;
}

// A motion event as the view makes one.
struct Motion {
    Motion(int action, float x, float y) {
        e = Orvi::MotionEvent::Obtain(action, x, y, Orvi::PenEvent::TOOLTYPE_ORVI);
        e->SetEvent(action, Orvi::PenEvent::TOOLTYPE_ORVI, x, y, 1.0f, Orvi::PenEvent::SOURCE_ORVI);
    }
    ~Motion() { Orvi::MotionEvent::Release(e); }
    Orvi::MotionEvent* e;
};

class InstalledPen : public ::testing::TestWithParam<std::string> {};

TEST_P(InstalledPen, LoadsAndDrawsAStroke) {
    int window = 0;
    Orvi::OrviPenManager manager;
    ASSERT_TRUE(manager.Construct(&window));
    Orvi::String name;
    ASSERT_TRUE(name.Construct(GetParam().c_str()));
    Orvi::OrviPen* pen = manager.CreatePen(&name);
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(pen->GetPenObject(), nullptr) << "error " << Orvi::Error::GetError();
    EXPECT_GT(pen->GetMaxSettingValue(), 0.0f);

    constexpr int kSide = 96;
    std::vector<uint32_t> pixels(kSide * kSide, 0);
    Orvi::Bitmap bitmap;
    ASSERT_TRUE(bitmap.Construct(reinterpret_cast<uint8_t*>(pixels.data()), kSide, kSide, kSide * 4,
                                 Orvi::Bitmap::FORMAT_ARGB32, true, false));
    pen->SetBitmap(bitmap);
    EXPECT_EQ(pen->GetBitmap(), &bitmap);
    pen->SetColor(static_cast<int>(0xff2040c0u));
    pen->SetSize(8);
    Orvi::RectF dirty{};
    Motion down(Orvi::PenEvent::ACTION_DOWN, 20, 20), move(Orvi::PenEvent::ACTION_MOVE, 40, 30),
        move2(Orvi::PenEvent::ACTION_MOVE, 60, 50), up(Orvi::PenEvent::ACTION_UP, 70, 70);
    for (Motion* m : {&down, &move, &move2, &up}) pen->Draw(m->e, &dirty);

    // The magic pen shows the page background through its stroke and has none here.
    if (GetParam() != "MagicPen") {
        int inked = 0;
        for (uint32_t p : pixels) inked += p != 0;
        EXPECT_GT(inked, 50);
    }
    pen->SetBitmap(bitmap);  // still loaded and answering after the stroke
    manager.DestroyPen(pen);
}

INSTANTIATE_TEST_SUITE_P(Pens, InstalledPen, ::testing::ValuesIn(InstalledPens()),
                         [](const auto& info) { return info.param; });

}  // namespace
