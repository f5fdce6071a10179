#pragma once

// What the insertion tests share: an open note with a manager on it, picture files written in
// the test, and recorders of the manager's events and progress.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NoteHelper/NoteHelper.h"
#include "NoteHelperTestRig.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace insertion_test {

namespace Listener = ControlCore::ObjectListener;

struct LimitEvents : Listener::ObjectEventInterface {
    std::vector<int> limits;
    void onObjectEvent(int code, int, void* data) override {
        if (code == Listener::kObjectEventPageLimit && data)
            limits.push_back(*static_cast<int*>(data));
    }
};

struct Progress : Listener::OnProgressUpdate {
    std::vector<int> percents;
    std::function<void(int)> then;
    void onProgressUpdate(int percent) override {
        percents.push_back(percent);
        if (then) then(percent);
    }
};

// The editor's panel connector: what it was asked to show, and its answer.
struct Panels : ControlCore::ObjectListener::PanelUiInterface {
    struct Call {
        std::vector<int> types;
        std::vector<Orvi::RectF> rects;
        int pressType;
    };
    std::vector<Call> calls;
    int closed = 0;
    // The manager's current objects when the panel closed (set onClosed's order is seen).
    ControlCore::ObjectManager* watched = nullptr;
    int currentAtClose = -1;
    bool answer = true;
    bool showObjectPanel(Orvi::List* types, Orvi::List* rects, int pressType,
                         ControlCore::ObjectManager*) override {
        Call call{{}, {}, pressType};
        for (int i = 0; types && i < types->GetCount(); ++i)
            call.types.push_back(*static_cast<int*>(types->Get(i)));
        for (int i = 0; rects && i < rects->GetCount(); ++i)
            call.rects.push_back(*static_cast<Orvi::RectF*>(rects->Get(i)));
        calls.push_back(call);
        return answer;
    }
    void closeObjectPanel() override {
        ++closed;
        if (watched != nullptr) currentAtClose = watched->getSelectedObjectList()->GetCount();
    }
    void resetPlayState() override {}
};

// An opaque picture file of that size (the extension picks the format).
inline void WritePicture(const std::string& path, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF3366CCu);
    Orvi::Bitmap* bitmap =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), width,
                                          height, width * 4, Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(Orvi::BitmapFactory::SaveBitmap(bitmap, kavel_test::Str(path).get(), 90));
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// The first bytes of a file, the rest cut off.
inline void Truncate(const std::string& path, size_t keep) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(std::min(keep, bytes.size())));
}

class InsertionTest : public note_test::NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        WriteNote("insert.kvx", 1);
        info_ = Info("insert.kvx");
        ASSERT_TRUE(note_.construct(&info_));
        ASSERT_TRUE(manager_.construct(0, &note_));
        manager_.setObjectEventInterface(&events_);
        manager_.setOnProgressUpdateListener(&progress_);
    }
    void TearDown() override {
        manager_.destruct();
        note_.destruct();
        NoteTest::TearDown();
    }

    Orvi::PageDoc* Page() { return note_.getCurrentPageDoc(); }
    int Count(int filter) {
        const Orvi::ObjectList* list = Page()->GetObjectList(filter);
        return list ? list->GetCount() : 0;
    }
    // The page's images in order.
    std::vector<Orvi::ObjectBase*> Images() {
        std::vector<Orvi::ObjectBase*> out;
        const Orvi::ObjectList* list = Page()->GetObjectList(4);
        for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->Get(i));
        return out;
    }
    std::string Picture(const std::string& name, int width = 40, int height = 30) {
        const std::string path = data() + "/" + name;
        WritePicture(path, width, height);
        return path;
    }
    // Appends n objects of the kind and type straight to the page.
    void Fill(Orvi::ObjectBase::Type kind, int type, int n) {
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<Orvi::ObjectBase> object(Orvi::PageDoc::CreateObject(kind));
            ASSERT_NE(object, nullptr);
            if (type >= 0) {
                ASSERT_TRUE(setObjectType(object.get(), type));
            }
            object->SetRect(Orvi::RectF{10, 10, 60, 60}, true);
            ASSERT_TRUE(Page()->AppendObject(object.get()));
            object.release();
        }
    }

    // An object of the kind and type value (none when negative) over the rectangle, appended to
    // the page.
    Orvi::ObjectBase* Add(Orvi::ObjectBase::Type kind, int type, Orvi::RectF rect) {
        std::unique_ptr<Orvi::ObjectBase> object(Orvi::PageDoc::CreateObject(kind));
        EXPECT_NE(object, nullptr);
        if (!object) return nullptr;
        if (type >= 0) {
            EXPECT_TRUE(setObjectType(object.get(), type));
        }
        object->SetRect(rect, true);
        EXPECT_TRUE(Page()->AppendObject(object.get()));
        return object.release();
    }

    static constexpr Orvi::Rect kClient{0, 0, 400, 300};
    ControlCore::NoteOpenInfo info_;
    ControlCore::NoteHelper note_;
    ControlCore::ObjectManager manager_;
    LimitEvents events_;
    Progress progress_;
};

}  // namespace insertion_test
