// The Effect pane's preview worker against a large picture while the UI thread applies effects
// to the same source: closing the window after the second preview stops and joins the worker,
// and no preview arrives once the close has returned; destroying the window while previews are
// still computed waits for the effect in progress.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "../PropertyPaneFakeLayer.h"
#include "Object/PropertySketch.h"

namespace {

using property_test::FakeLayer;
using property_test::Window;
using G = CObjectPropertyMain;

std::unique_ptr<Window> LargePictureWindow() {
    return std::make_unique<Window>(G::kEffectBit | G::kSizeBit, [](FakeLayer& l) {
        l.source = property_test::MakeSource(4000, 3000);
        l.filterOnApply = true;
    });
}

void DrainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(PropertySketchPreview, ClosingAfterTheSecondPreviewStopsTheWorker) {
    std::unique_ptr<Window> w = LargePictureWindow();
    auto* pane = w->pane<CObjectPropertySketch>(G::kGroupEffect);
    ASSERT_NE(pane, nullptr);
    int arrived = 0, afterClose = 0;
    bool closed = false;
    pane->SetPreviewObserver([&](int, const QImage&) {
        ++arrived;
        if (closed) ++afterClose;
    });
    pane->effectButton()->click();
    ASSERT_TRUE(pane->previewStarted());
    // The UI thread keeps applying effects to the same picture while the previews come.
    int applied = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            w->window->setSketchEffect(applied % 2 ? 8 : 2, applied % 2 ? 3 : 2);
            ++applied;
            return arrived >= 2;
        },
        300000));
    EXPECT_GT(w->layer->filtered.load(), 0);

    w->window->reject();
    closed = true;
    EXPECT_FALSE(pane->previewRunning());
    DrainEvents();
    EXPECT_EQ(afterClose, 0);
    EXPECT_EQ(pane->effectList()->count(), arrived);
    w.reset();
    DrainEvents();
    EXPECT_EQ(afterClose, 0);
}

TEST(PropertySketchPreview, DestroyingTheWindowWhileComputingWaitsForTheWorker) {
    std::unique_ptr<Window> w = LargePictureWindow();
    auto* pane = w->pane<CObjectPropertySketch>(G::kGroupEffect);
    ASSERT_NE(pane, nullptr);
    pane->effectButton()->click();
    ASSERT_TRUE(pane->previewRunning() || pane->effectList()->count() > 0);
    const std::weak_ptr<const Orvi::Bitmap> source = w->layer->source;
    // The layer (and its picture) go right after the panes; the worker has let its snapshot go
    // by then.
    w.reset();
    EXPECT_TRUE(source.expired());
    DrainEvents();
}

}  // namespace
