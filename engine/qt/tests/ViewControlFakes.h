#pragma once

// What the canvas view's input and control tests record and the text-box control they stand in
// with (the engine has no text-box control of its own yet): listeners that note what reaches
// them, and a control of type 1 over the view's text-box interface that notes what it is told.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "OrviView/ViewTextBoxControl.h"
#include "orvi/List.h"
#include "orvi/MotionEvent.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviViewListener.h"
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

// A text-box control: the base control of type 1 with the view's text-box interface, noting
// what the view tells it.
class FakeTextBoxControl : public Orvi::OrviControlBase, public Orvi::ViewTextBoxControl {
public:
    explicit FakeTextBoxControl(Orvi::PageDoc* page) : OrviControlBase(page) {
        Construct();
        SetControlType(1);
        // The view deletes it unless a test says otherwise.
        SetIsCustomControl(false);
        ++alive;
    }
    ~FakeTextBoxControl() override { --alive; }

    void SetActionListener(Listener* l) override { textListener = l; }
    void SetEditable(bool e) override { editable = e; }
    bool IsEditable() override { return editable; }
    void SetParent(QWidget* p) override { parent = p; }
    void SetTextEraserEnabled(bool e) override { textEraser = e; }
    void SetTextSettingInfo(const Orvi::OrviSettingTextInfo* info) override {
        if (info) setting = *info;
        ++settingsTaken;
    }
    Orvi::OrviSettingTextInfo GetTextSettingInfo() override { return setting; }
    void SetFocus() override { ++focused; }
    void OnVisibleUpdated(bool) override { ++visibleUpdates; }
    void OnAttachedToWindow() override { ++attached; }
    void SetControlObject(Orvi::ObjectBase* object) override {
        Orvi::ObjectList list;
        list.Construct();
        list.Add(object);
        SetObjectList(&list);
    }

    int TextPixel(int, int) override { return pixel; }

    Listener* textListener = nullptr;
    int pixel = 0;
    bool editable = false;
    QWidget* parent = nullptr;
    bool textEraser = false;
    Orvi::OrviSettingTextInfo setting;
    int settingsTaken = 0;
    int focused = 0;
    int visibleUpdates = 0;
    int attached = 0;
    static inline int alive = 0;
};

}  // namespace engine_test
