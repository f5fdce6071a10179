// A preview worker filtering the source copy a framed-picture panel published while the UI thread
// renews the copy, applies effects, replaces the picture and lets the panel go.

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FramePanelTestRig.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace frame_test;

class FramePicturePreviewTest : public FramePanelTest {};

TEST_F(FramePicturePreviewTest, AWorkerFiltersThePublishedCopyOfEachFramedPanel) {
    struct Case {
        int type;
        std::function<Orvi::ObjectContainer*(Orvi::ObjectImage*)> make;
    };
    BitmapPtr picture = Gradient(40, 30);
    const Case cases[] = {
        {8, [&](Orvi::ObjectImage* image) { return Container(8, {image}); }},
        {10, [&](Orvi::ObjectImage* image) { return Container(10, {image}); }},
        {11,
         [&](Orvi::ObjectImage* image) {
             auto variant = std::make_unique<Orvi::ObjectContainer>();
             EXPECT_TRUE(variant->Construct());
             EXPECT_TRUE(variant->AppendObject(image));
             return Container(11, {variant.release()});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Orvi::ObjectImage* image = Image(picture.get(), Orvi::RectF{50, 50, 150, 120});
        Orvi::ObjectContainer* container = c.make(image);
        auto* panel = PanelFor<ControlCore::ObjectPanelContainer>(container);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->getObjectBitmap(), nullptr);
        ASSERT_NE(panels_->getSketchPreviewSource(), nullptr);

        std::mutex mutex;
        std::condition_variable ready;
        bool started = false;
        const Orvi::Bitmap* offThreadCopy = picture.get();
        Orvi::Bitmap* offThreadEffect = nullptr;
        int filtered = 0;
        std::thread worker([&] {
            // The panel's own reads answer null here.
            const Orvi::Bitmap* copy = panel->getObjectBitmap();
            Orvi::Bitmap* effect = panel->getSketchEffect(nullptr, 5, 2);
            std::shared_ptr<const Orvi::Bitmap> first = panels_->getSketchPreviewSource();
            {
                std::lock_guard<std::mutex> lock(mutex);
                offThreadCopy = copy;
                offThreadEffect = effect;
                started = true;
            }
            ready.notify_one();
            int done = first && BitmapPtr(ImageEffectFilter(first.get(), 5, 2)) ? 1 : 0;
            for (int i = 1; i < 60; ++i) {
                std::shared_ptr<const Orvi::Bitmap> source = panels_->getSketchPreviewSource();
                if (!source) continue;
                BitmapPtr out(ImageEffectFilter(source.get(), 1 + i % 33, i % 5));
                if (out) {
                    EXPECT_EQ(out->GetWidth(), source->GetWidth());
                    ++done;
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            filtered = done;
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return started; });
        }
        for (int i = 0; i < 4; ++i) {
            panel->setSketchEffect(1 + i * 7, i % 5);
            panel->getObjectBitmap();
        }
        BitmapPtr other = Gradient(40, 30, 90);
        panel->changeImage(other.get(), 0);
        panel->setSketchEffect(0, 0);
        generator_->releaseObjectPanel();
        NextTurn();
        worker.join();

        EXPECT_EQ(offThreadCopy, nullptr);
        EXPECT_EQ(offThreadEffect, nullptr);
        EXPECT_GE(filtered, 1);
        EXPECT_EQ(panels_->getSketchPreviewSource(), nullptr);
    }
}

}  // namespace
