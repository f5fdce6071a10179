#pragma once

// What the framed-picture panel tests share: pictures made in the test (whole bitmaps, padded
// rows, mask files), containers of image children on the page, the panel of a container made
// and registered as the connector does, and a panel that counts its redraws.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "PanelTestRig.h"
#include "kavel_test/Golden.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace frame_test {

using Pixels = kavel_test::Picture;
using Kind = Orvi::ObjectBase::Type;

struct BitmapDeleter {
    void operator()(const Orvi::Bitmap* b) const { Orvi::BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Orvi::Bitmap, BitmapDeleter>;

// A bitmap of the words, rows padded to rowWords words (the padding words hold padWord).
inline BitmapPtr FromWords(const std::vector<uint32_t>& words, int width, int height,
                           int rowWords = 0, uint32_t padWord = 0) {
    if (rowWords < width) rowWords = width;
    std::vector<uint32_t> rows(static_cast<size_t>(rowWords) * height, padWord);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(y) * rowWords,
                    words.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    return BitmapPtr(
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(rows.data()), width,
                                          height, rowWords * 4, Orvi::Bitmap::FORMAT_ARGB32, true));
}

// An opaque picture whose colours run smoothly across it (kept within the comparison's limits
// by the note's picture files).
inline std::vector<uint32_t> GradientWords(int width, int height, int seed = 0) {
    std::vector<uint32_t> words(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            words[static_cast<size_t>(y) * width + x] =
                0xFF000000u | static_cast<uint32_t>((x * 255 / width + seed) & 0xFF) << 16 |
                static_cast<uint32_t>(y * 255 / height) << 8 |
                static_cast<uint32_t>((x + y) * 255 / (width + height));
    return words;
}

inline BitmapPtr Gradient(int width, int height, int seed = 0) {
    return FromWords(GradientWords(width, height, seed), width, height);
}

inline BitmapPtr Filled(int width, int height, uint32_t word) {
    return FromWords(std::vector<uint32_t>(static_cast<size_t>(width) * height, word), width,
                     height);
}

inline Pixels PictureOf(const Orvi::Bitmap* b) {
    return kavel_test::PictureOf(b->GetBuffer(), b->GetWidth(), b->GetHeight(), b->GetRowBytes());
}

inline uint32_t WordAt(const Pixels& p, int x, int y) {
    uint32_t w = 0;
    std::memcpy(&w, p.pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4, 4);
    return w;
}

inline bool Same(const Pixels& a, const Pixels& b) {
    return a.width == b.width && a.height == b.height &&
           kavel_test::WithinGoldenLimits(kavel_test::Mismatches(a, b), a);
}

// The image's picture now; an empty picture without one.
inline Pixels Current(const Orvi::ObjectImage* image) {
    const Orvi::Bitmap* b = image->GetImage();
    if (!b) return {};
    Pixels p = PictureOf(b);
    image->ReleaseImage();
    return p;
}

inline std::string ExtraText(const Orvi::ObjectBase* object, const char* key) {
    const Orvi::String* value = object->GetExtraDataString(kavel_test::Str(key).get());
    std::string utf8;
    if (value) Orvi::ToUtf8(value, utf8);
    return utf8;
}

inline void SetExtraText(Orvi::ObjectBase* object, const char* key, const char* value) {
    EXPECT_TRUE(
        object->SetExtraDataString(kavel_test::Str(key).get(), kavel_test::Str(value).get()));
}

// Counts the redraws of a panel class.
template <class Panel>
class Counting : public Panel {
public:
    using Panel::Panel;
    void OnObjectChanged() override {
        ++changes;
        Panel::OnObjectChanged();
    }
    int changes = 0;
};

class FramePanelTest : public panel_test::PanelTest {
protected:
    // A detached image child over the rect with the picture (none for null).
    Orvi::ObjectImage* Image(const Orvi::Bitmap* picture, Orvi::RectF rect) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        EXPECT_NE(image, nullptr);
        image->SetRect(rect, true);
        if (picture) {
            EXPECT_TRUE(image->SetImage(picture));
        }
        return image;
    }
    // A detached image child showing the picture file.
    Orvi::ObjectImage* ImageFile(const std::string& path, Orvi::RectF rect) {
        auto* image =
            static_cast<Orvi::ObjectImage*>(Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE));
        EXPECT_NE(image, nullptr);
        image->SetRect(rect, true);
        EXPECT_TRUE(image->SetImage(kavel_test::Str(path).get()));
        return image;
    }
    // A container of the children in order, typed, on the page.
    Orvi::ObjectContainer* Container(int type, std::initializer_list<Orvi::ObjectBase*> children) {
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct());
        for (Orvi::ObjectBase* child : children) EXPECT_TRUE(container->AppendObject(child));
        EXPECT_TRUE(setObjectType(container.get(), type));
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        return container.release();
    }
    Orvi::ObjectBase* ChildAt(Orvi::ObjectContainer* c, int i) {
        return c->GetObjectList()->Get(i);
    }
    // The generator's panel for the container, registered as the connector does.
    template <class Panel>
    Panel* PanelFor(Orvi::ObjectContainer* container) {
        Select({container});
        panel_test::Types list({getObjectType(container)});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&list.list, nullptr, 0, panels_.get(), &manager_);
        if (panel) panels_->setContainerObjectPanel(panel);
        return dynamic_cast<Panel*>(panel);
    }
    // A PNG of the words in the test's data folder.
    std::string MaskFile(const std::string& name, const std::vector<uint32_t>& words, int width,
                         int height) {
        const std::string path = data() + "/" + name;
        EXPECT_TRUE(kavel_test::WritePng(path, width, height,
                                         reinterpret_cast<const uint8_t*>(words.data())));
        return path;
    }
};

}  // namespace frame_test
