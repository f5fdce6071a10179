#include "orvi/OrviPageEffectHandler.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <string>
#include <vector>

#include "FrameRecorder.h"

namespace {

using engine_test::FrameRecorder;
using Orvi::OrviPageEffectHandler;

// What the handler told its listener, with whether it was working at each call.
class PageTurnListener : public OrviPageEffectHandler::OrviPageEffectHandlerListener {
public:
    explicit PageTurnListener(OrviPageEffectHandler& handler) : m_handler(handler) {}
    void onSlideOutEnd() override { calls += m_handler.isWorking() ? "E" : "e"; }
    void onUpdateScreen(int argument) override {
        calls += m_handler.isWorking() ? "U" : "u";
        if (argument != 0) calls += "!";
    }
    std::string calls;

private:
    OrviPageEffectHandler& m_handler;
};

// A window showing one colour, the page the screenshot is taken of.
class PageTurnPage : public QWidget {
public:
    explicit PageTurnPage(QColor colour) : m_colour(colour) { resize(800, 600); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

struct PageTurnRun {
    OrviPageEffectHandler handler;
    PageTurnListener listener{handler};
    PageTurnPage page{QColor(10, 200, 30)};
    QColor blank{QColor(240, 240, 240)};
    FrameRecorder frames{800, 600};

    explicit PageTurnRun(int effect, int width = 800) {
        handler.setListener(&listener);
        handler.setPaint(&blank);
        handler.setFramebufferResolution(width, 600);
        handler.setTransitionEffect(effect);
    }
    bool Animate() {
        QPainter painter(&frames);
        return handler.startAnimation(&painter);
    }
};

std::vector<float> ExpectedPageTurnOffsets(int direction) {
    std::vector<float> offsets;
    for (int i = 1; i <= 8; ++i) offsets.push_back(float(direction * 100 * i));
    float offset = float(-direction * 800);
    for (int i = 19; i >= 1; --i) {
        offset += float(direction) * 800 * OrviPageEffectHandler::mDistanceTable[i] * 0.01f;
        offsets.push_back(offset);
    }
    offsets.push_back(0);
    return offsets;
}

TEST(OrviPageEffectHandlerTest, SlidesOutInEightStepsAndInInTwenty) {
    for (int effect : {OrviPageEffectHandler::PAGE_DIRECTION_LEFT,
                       OrviPageEffectHandler::PAGE_DIRECTION_RIGHT}) {
        const int direction = effect == 0 ? 1 : -1;
        PageTurnRun run(effect);
        run.handler.saveScreenshot(&run.page);
        EXPECT_EQ(run.listener.calls, "u");
        ASSERT_TRUE(run.Animate());
        const std::vector<float> offsets = run.frames.PictureOffsets();
        const std::vector<float> expected = ExpectedPageTurnOffsets(direction);
        ASSERT_EQ(offsets.size(), 28u) << effect;
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i], expected[i], 0.01) << effect << " frame " << i;
        // Out: 100 ... 800; in: from -800 the first frame at -700 (mirrored for effect 1).
        EXPECT_EQ(offsets[0], 100.0f * direction);
        EXPECT_EQ(offsets[7], 800.0f * direction);
        EXPECT_EQ(offsets[8], -700.0f * direction);
        EXPECT_EQ(offsets[27], 0.0f);
        // The page changes between the two halves, while the animation runs.
        EXPECT_EQ(run.listener.calls, "uEU");
        EXPECT_FALSE(run.handler.isWorking());
        // The screenshot is gone: a second animation needs a new one.
        EXPECT_FALSE(run.Animate());
    }
}

TEST(OrviPageEffectHandlerTest, FillsTheStripThePictureLeaves) {
    PageTurnRun run(OrviPageEffectHandler::PAGE_DIRECTION_LEFT);
    run.handler.saveScreenshot(&run.page);
    ASSERT_TRUE(run.Animate());
    const auto& drawn = run.frames.drawn;
    ASSERT_EQ(drawn.size(), 56u);  // a picture and a strip each frame
    // A positive offset: the strip from 0 to the offset.
    EXPECT_FALSE(drawn[1].picture);
    EXPECT_EQ(drawn[1].rect, QRectF(0, 0, 100, 600));
    EXPECT_EQ(drawn[1].colour, run.blank);
    // A negative one: from width + offset, the width wide.
    EXPECT_EQ(drawn[17].rect, QRectF(100, 0, 800, 600));
    // The last frame at 0 leaves nothing to fill.
    EXPECT_EQ(drawn[55].rect.width(), 0);
}

TEST(OrviPageEffectHandlerTest, WithoutPaintOnlyThePictureIsDrawn) {
    PageTurnRun run(OrviPageEffectHandler::PAGE_DIRECTION_RIGHT);
    run.handler.setPaint(nullptr);
    run.handler.saveScreenshot(&run.page);
    ASSERT_TRUE(run.Animate());
    EXPECT_EQ(run.frames.drawn.size(), 28u);
    EXPECT_EQ(run.frames.PictureOffsets().size(), 28u);
}

TEST(OrviPageEffectHandlerTest, ASecondScreenshotKeepsTheFirst) {
    PageTurnRun run(OrviPageEffectHandler::PAGE_DIRECTION_LEFT);
    run.handler.saveScreenshot(&run.page);
    PageTurnPage other(QColor(200, 10, 10));
    run.handler.saveScreenshot(&other);
    EXPECT_EQ(run.listener.calls, "uu");
    // What is drawn is the first page's picture.
    QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        ASSERT_TRUE(run.handler.startAnimation(&painter));
    }
    EXPECT_EQ(target.pixel(400, 300), QColor(10, 200, 30).rgba());
}

TEST(OrviPageEffectHandlerTest, RefusesWhatWouldNeverEnd) {
    const struct {
        const char* what;
        int effect;
        bool screenshot;
        bool painter;
    } cases[] = {
        {"no screenshot", 0, false, true},
        {"no transition chosen", OrviPageEffectHandler::PAGE_DIRECTION_NONE, true, true},
        {"an unknown transition", 2, true, true},
        {"no painter", 0, true, false},
    };
    for (const auto& c : cases) {
        PageTurnRun run(c.effect);
        if (c.screenshot) run.handler.saveScreenshot(&run.page);
        QPainter painter(&run.frames);
        EXPECT_FALSE(run.handler.startAnimation(c.painter ? &painter : nullptr)) << c.what;
        EXPECT_TRUE(run.frames.drawn.empty()) << c.what;
        EXPECT_FALSE(run.handler.isWorking()) << c.what;
    }
    // The screenshot refused stays for the next try.
    PageTurnRun run(2);
    run.handler.saveScreenshot(&run.page);
    EXPECT_FALSE(run.Animate());
    run.handler.setTransitionEffect(1);
    EXPECT_TRUE(run.Animate());
}

TEST(OrviPageEffectHandlerTest, NarrowAndEmptyWindowsEnd) {
    for (int width : {0, 1, 7, -5}) {
        PageTurnRun run(0, width);
        run.handler.saveScreenshot(&run.page);
        ASSERT_TRUE(run.Animate()) << width;
        EXPECT_EQ(run.frames.PictureOffsets().back(), 0.0f) << width;
        EXPECT_LE(run.frames.PictureOffsets().size(), 28u) << width;
        EXPECT_EQ(run.listener.calls, "uEU") << width;
    }
}

TEST(OrviPageEffectHandlerTest, DefaultsAndNullWidget) {
    OrviPageEffectHandler handler;
    EXPECT_EQ(handler.getTransitionEffect(), OrviPageEffectHandler::PAGE_DIRECTION_NONE);
    EXPECT_FALSE(handler.isWorking());
    PageTurnListener listener(handler);
    handler.setListener(&listener);
    handler.saveScreenshot(nullptr);
    EXPECT_EQ(listener.calls, "u");
    handler.setTransitionEffect(0);
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    EXPECT_FALSE(handler.startAnimation(&painter));
    float sum = 0;
    for (float d : OrviPageEffectHandler::mDistanceTable) sum += d;
    EXPECT_NEAR(sum, 100.0f, 0.001f);
}

}  // namespace
