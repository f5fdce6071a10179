#pragma once

// What the canvas view's input and control tests record: listeners that note what reaches them,
// and the engine's text-box control counted.

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "OrviView/ViewTextBoxControl.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviViewListener.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace engine_test {

// Every event a touch listener saw, as it was then.
struct SeenEvent {
    int action;
    int toolType;
    float x, y;
    float pressure;
    int source;
    int kind;
};

struct ViewTouchRecorder : Orvi::OrviTouchEventListener {
    std::vector<SeenEvent> seen;
    bool consume = false;
    bool onTouch(QWidget*, Orvi::MotionEvent* e, int kind) override {
        seen.push_back({e->GetAction(), e->GetToolType(0), e->GetX(), e->GetY(), e->GetPressure(0),
                        e->GetSource(), kind});
        return consume;
    }
    std::vector<int> Actions(int kind = -1) const {
        std::vector<int> actions;
        for (const SeenEvent& s : seen)
            if (kind < 0 || s.kind == kind) actions.push_back(s.action);
        return actions;
    }
};

struct ViewFlickRecorder : Orvi::OrviMultiFlickEventListener {
    std::vector<bool> flicks;
    bool onFlick(bool direction) override {
        flicks.push_back(direction);
        return true;
    }
};

// The control listener: what opened and closed, with hooks a test sets to act from inside.
struct ViewControlRecorder : Orvi::OrviControlEventListener {
    std::vector<int> pressTypes;
    std::vector<int> proposedStyles;
    std::vector<Orvi::Rect> rects;
    int closed = 0;
    int changed = 0;
    std::vector<int> menuChoices;
    bool answer = true;
    int styleToSet = -1;
    int menuItemId = -1;  // when >= 0, an entry of this id is added to every menu
    std::function<void()> onClosedHook;
    std::function<void()> onMenuHook;
    std::function<void()> onCreatedHook;

    void onClosed(Orvi::ObjectList*) override {
        ++closed;
        if (onClosedHook) onClosedHook();
    }
    bool onCreated(Orvi::ObjectList*, Orvi::List* rectList, Orvi::List* menu, Orvi::List* style,
                   int pressType, Orvi::PointF*) override {
        pressTypes.push_back(pressType);
        rects.clear();
        for (int i = 0; rectList && i < rectList->GetCount(); ++i)
            rects.push_back(*static_cast<Orvi::Rect*>(rectList->Get(i)));
        int* proposed = style && style->GetCount() > 0 ? static_cast<int*>(style->Get(0)) : nullptr;
        proposedStyles.push_back(proposed ? *proposed : -1);
        if (proposed && styleToSet >= 0) *proposed = styleToSet;
        if (menu && menuItemId >= 0) {
            auto* name = new Orvi::String;
            name->Construct("Delete");
            menu->Add(new Orvi::OrviContextMenuItemInfo(menuItemId, name, true));
        }
        if (onCreatedHook) onCreatedHook();
        return answer;
    }
    void OnObjectChanged(Orvi::ObjectList*) override { ++changed; }
    void onRectChanged(Orvi::RectF*, Orvi::ObjectBase*) override {}
    void onRotationChanged(float, int) override {}
    void onMenuSelected(Orvi::ObjectList*, int itemId) override {
        menuChoices.push_back(itemId);
        if (onMenuHook) onMenuHook();
    }
};

struct ViewTextRecorder : Orvi::OrviTextChangeEventListener {
    std::vector<int> states;
    std::vector<float> sizes;
    void onChanged(Orvi::OrviSettingTextInfo info, int state) override {
        states.push_back(state);
        sizes.push_back(info.size);
    }
    void onSelectionChanged(int, int) override {}
    void onMoreButtonDown(int) override {}
    void onFocusChanged(bool) override {}
};

// A text box over rect, appended to the page.
inline Orvi::ObjectTextBox* AppendTextBox(Orvi::PageDoc* page, Orvi::RectF rect) {
    auto* box = new Orvi::ObjectTextBox;
    EXPECT_TRUE(box->Construct(kavel_test::Str("words").get()));
    EXPECT_TRUE(box->SetRect(rect, false));
    EXPECT_TRUE(page->AppendObject(box));
    return box;
}

// A stroke of six points from (x, y), each step (dx, dy), appended to the page.
inline Orvi::ObjectStroke* AppendStroke(Orvi::PageDoc* page, float x, float y, float dx, float dy) {
    auto* stroke = new Orvi::ObjectStroke;
    EXPECT_TRUE(stroke->Construct());
    for (int i = 0; i < 6; ++i) stroke->AddPoint({x + dx * i, y + dy * i}, 1, i);
    EXPECT_TRUE(page->AppendObject(stroke));
    return stroke;
}

// The engine's text-box control, counted: the view makes and deletes it.
class CountedTextBoxControl : public Orvi::OrviControlTextBox {
public:
    explicit CountedTextBoxControl(Orvi::PageDoc* page) : OrviControlTextBox(page) {
        Construct();
        // The view deletes it unless a test says otherwise.
        SetIsCustomControl(false);
        ++alive;
    }
    ~CountedTextBoxControl() override { --alive; }
    static inline int alive = 0;
};

}  // namespace engine_test
