#pragma once

#include <functional>

#include "orvi/OrviSettingInfo.h"

class QWidget;

namespace Orvi {

class ObjectBase;
class OrviControlBase;
class PageDoc;

// What the canvas view asks of a text-box control (an OrviControlBase of control type 1) beyond
// the base control: the text box control implements it beside its base. The view finds it on a
// control with dynamic_cast.
class ViewTextBoxControl {
public:
    // What a text box tells its host view; the view passes each on to its text change listener.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnTextSettingChanged(const OrviSettingTextInfo* info) = 0;
        virtual void OnTextSelectionChanged(int start, int end) = 0;
        virtual void OnTextMoreButtonDown(int kind) = 0;
        virtual void OnTextFocusChanged(bool focused) = 0;
    };

    virtual ~ViewTextBoxControl() = default;
    // Null detaches.
    virtual void SetActionListener(Listener* listener) = 0;
    virtual void SetEditable(bool editable) = 0;
    virtual bool IsEditable() = 0;
    virtual void SetParent(QWidget* parent) = 0;
    virtual void SetTextEraserEnabled(bool enabled) = 0;
    virtual void SetTextSettingInfo(const OrviSettingTextInfo* info) = 0;
    virtual OrviSettingTextInfo GetTextSettingInfo() = 0;
    virtual void SetFocus() = 0;
    virtual void OnVisibleUpdated(bool visible) = 0;
    virtual void OnAttachedToWindow() = 0;
    virtual void SetControlObject(ObjectBase* textBox) = 0;
    // The ARGB the box draws at window point (x, y); 0 where it draws nothing.
    virtual int TextPixel(int x, int y) = 0;
};

// Makes a new, constructed text-box control for the page (the control is an OrviControlBase that
// also implements ViewTextBoxControl); null when it cannot. The view makes its text-box controls
// through the maker set here; without one a selected text box gets no control.
using ViewTextBoxControlMaker = std::function<OrviControlBase*(PageDoc* page)>;
void SetViewTextBoxControlMaker(ViewTextBoxControlMaker maker);
OrviControlBase* MakeViewTextBoxControl(PageDoc* page);

// The text-box side of a control: null for other controls.
ViewTextBoxControl* TextBoxOf(OrviControlBase* control);

}  // namespace Orvi
