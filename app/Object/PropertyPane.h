#pragma once

// The base of the property window's panes: a white page with a grey one-pixel edge, the label
// and button fonts the panes share, the "initialised" flag that the pane's initial update sets
// last (control notifications before it change nothing on the objects), the Tab hook through
// which the window moves the focus into the pane, and the key hook the window asks before a key
// reaches the pane's controls. Program messages sent to the pane (the palette's colour and
// thickness) arrive at OnKavelMessage.

#include <QFont>
#include <QRgb>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "Object/ObjectStaticEx.h"

class CObjectPropertyMain;
class QKeyEvent;

// A window part that looks at key presses for itself and its children before they are
// delivered (innermost first); true consumes the key.
class IObjectPropertyKeyHook {
public:
    virtual ~IObjectPropertyKeyHook() = default;
    virtual bool PreTranslateKey(QKeyEvent* event) = 0;
};

class CObjectPropertyPane : public QWidget, public IObjectPropertyKeyHook {
public:
    static constexpr QRgb kEdgeColour = 0xFF9A9A9A;

    // The pane's template id is its control id; owner may be null for a pane on its own.
    CObjectPropertyPane(int templateId, CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyPane() override;

    int TemplateId() const { return m_templateId; }
    CObjectPropertyMain* Owner() const { return m_owner; }
    bool IsInitialised() const { return m_initialised; }

    // Builds the pane's controls and reads the selection (OnInitialUpdate), then sets the flag.
    void InitialUpdate();

    // The window's Tab from outside the pane: focus the control that the window's Tab table names
    // for the pane. False when the pane has none (the key then gets the usual handling).
    virtual bool FocusFromTab() { return false; }

    // Key presses for the pane and its controls, before they see them. The default consumes a
    // system key (Alt held) except Alt+F4 and passes everything else.
    bool PreTranslateKey(QKeyEvent* event) override;

    // The label style the panes share (12 pixels, near, centred vertically, black on white, no
    // border) and the 16-pixel medium font of their radio buttons and check boxes.
    static CObjectStaticEx::Style LabelStyle();
    static QFont ButtonFont();

protected:
    virtual void OnInitialUpdate() {}
    // A program message sent or posted to the pane; true when handled (result set through
    // result).
    virtual bool OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, intptr_t* result);

    // The keys of a pane made of choices (radio buttons, lists): a key with Alt held goes to the
    // default above, Tab runs onTab, Escape closes the window, the arrows reach the controls and
    // every other key is consumed.
    bool PreTranslateChoiceKey(QKeyEvent* event, const std::function<void()>& onTab);

    // A label on the pane with the control id, place and text (a pane string id), in the style.
    CObjectStaticEx* AddLabel(int id, const QRect& rect, int text,
                              const CObjectStaticEx::Style& style = LabelStyle());

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    bool m_initialised = false;

private:
    int m_templateId;
    CObjectPropertyMain* m_owner;
};
