#include <gtest/gtest.h>

#include <QApplication>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ImageEffectFilter/ImageEffectFilter.h"
#include "ObjectPanelImage/ObjectPanelImage.h"
#include "PanelTestRig.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectImage.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelImage;
using Kind = Orvi::ObjectBase::Type;

struct BitmapDeleter {
    void operator()(const Orvi::Bitmap* b) const { Orvi::BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Orvi::Bitmap, BitmapDeleter>;

BitmapPtr Gradient(int width, int height, int seed) {
    std::vector<uint32_t> words(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words[static_cast<size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>((x * 255 / width + seed) & 0xFF) << 16 |
                static_cast<uint32_t>(y * 255 / height) << 8;
    return BitmapPtr(
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(words.data()), width,
                                          height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, true));
}

class ObjectPanelImagePreviewTest : public PanelTest {
protected:
    ObjectPanelImage* PanelFor(Orvi::ObjectImage* image) {
        Select({image});
        Types list({getObjectType(image)});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setImageObjectPanel(panel);
        return dynamic_cast<ObjectPanelImage*>(panel);
    }
};

TEST_F(ObjectPanelImagePreviewTest, AWorkerFiltersThePublishedCopyWhileTheUiChangesThePicture) {
    auto* image =
        static_cast<Orvi::ObjectImage*>(Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{50, 50, 150, 120}));
    BitmapPtr picture = Gradient(48, 36, 0);
    ASSERT_TRUE(image->SetImage(picture.get()));
    ObjectPanelImage* panel = PanelFor(image);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panels_->getSketchPreviewSource(), nullptr);
    panel->refresh();
    ASSERT_NE(panels_->getSketchPreviewSource(), nullptr);

    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    const Orvi::Bitmap* offThreadCopy = &*picture;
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
        for (int i = 1; i < 100; ++i) {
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
    // The UI thread goes on: effects, a new picture, a fresh copy, and the panel goes.
    for (int i = 0; i < 5; ++i) panel->setSketchEffect(1 + i * 7, i % 5);
    BitmapPtr other = Gradient(30, 20, 90);
    panel->changeImage(other.get(), 0);
    panel->refresh();
    panel->setSketchEffect(0, 0);
    generator_->releaseObjectPanel();
    NextTurn();
    worker.join();

    EXPECT_EQ(offThreadCopy, nullptr);
    EXPECT_EQ(offThreadEffect, nullptr);
    EXPECT_GE(filtered, 1);
    // Gone with its panel.
    EXPECT_EQ(panels_->getSketchPreviewSource(), nullptr);
    const Orvi::Bitmap* now = image->GetImage();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetWidth(), 30);
    image->ReleaseImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
