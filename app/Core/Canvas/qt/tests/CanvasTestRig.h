#pragma once

// What the canvas helper and setting view tests share: the build's pen modules in a scratch
// plug-in folder, a note of 400 x 300 pages in a scratch cache, a settings store in memory and
// the editor's widget the view is made in.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <initializer_list>
#include <string>

#include "CanvasHelper/CanvasHelper.h"
#include "SettingStore/SettingStore.h"
#include "kavel_test/ScratchNote.h"
#include "kavel_test/ScratchPluginFolder.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectStroke.h"
#include "orvi/PageDoc.h"

namespace canvas_test {

inline constexpr const char* kAllPens[] = {"InkPen", "Brush", "MagicPen", "Pencil", "ChineseBrush"};

// The build's pen modules (they link the shipped engine, which stays loaded between tests as in
// the program) copied into a scratch plug-in folder.
class ScratchPenModules {
public:
    ScratchPenModules() : ScratchPenModules(std::initializer_list<const char*>{}) {
        for (const char* pen : kAllPens) Put(pen);
    }
    explicit ScratchPenModules(std::initializer_list<const char*> pens) {
        static void* engine =
            dlopen(KAVEL_BINARY_DIR "/lib/libOrviengine.so", RTLD_NOW | RTLD_NODELETE);
        EXPECT_NE(engine, nullptr) << dlerror();
        for (const char* pen : pens) Put(pen);
    }
    void Put(const std::string& pen) {
        m_folder.Copy(std::string(KAVEL_BINARY_DIR) + "/lib/libOrvi" + pen + ".so", "Orvi" + pen);
    }

private:
    kavel_test::ScratchPluginFolder m_folder{kavel_test::ScratchPluginFolder::kListUnchanged};
};

// Deletes the widgets whose deletion was deferred.
inline void DeleteDeferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct CanvasRig {
    ScratchPenModules pens;
    kavel_test::ScratchNote note;
    MemorySettingStore store;
    QWidget parent;
    ControlCore::CanvasHelper helper{&store};

    // Two pages of 400 x 300 unless told, for a view of 400 x 300.
    explicit CanvasRig(int pageWidth = 400, int pageHeight = 300)
        : note(2, pageWidth, pageHeight, 1080, 1920) {
        parent.resize(400, 300);
    }
    ~CanvasRig() {
        helper.destruct();
        DeleteDeferred();
    }
    bool Construct(Orvi::PageDoc* page) {
        return helper.construct(0, &parent, Orvi::RectF{0, 0, 400.7f, 300.2f}, Orvi::RectF{}, page,
                                0);
    }
    bool Construct() { return Construct(note.page); }
    Orvi::OrviView* view() { return helper.getView(); }
    // The canvas windows under the editor's widget.
    int Windows() const { return static_cast<int>(parent.findChildren<QWidget*>().size()); }
};

// A stroke of the ink pen across the page.
inline void AddStroke(Orvi::PageDoc* page, float y) {
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    ASSERT_TRUE(
        stroke->SetPenName(kavel_test::Str("com.velmora.mobile.sdk.pen.pen.preload.InkPen").get()));
    for (int i = 0; i < 6; ++i) stroke->AddPoint({8.0f + 8 * i, y}, 1, i);
    ASSERT_TRUE(page->AppendObject(stroke));
}

}  // namespace canvas_test
