#pragma once

// The program's look (application look 210): Fusion with four elements of its own. The note
// tabs of the tab groups get picture backgrounds, a picture close icon and their label laid out
// beside the icon room, with the add-tab button behind the last tab of the active group; pane
// captions are a flat grey whose text has the same colour (so none shows); the pane pins are
// pictures by state. Other looks are plain Fusion.

#include <QPointer>
#include <QProxyStyle>

#include "Common/SelectButton.h"

class QMdiArea;
class QTabBar;

// The "new note" button behind the last note tab: a click makes a new note from the default
// template in the data folder.
class CKavelAddTabButton : public CSelectButton {
    Q_OBJECT

public:
    static constexpr int kId = 674;
    static constexpr unsigned kNormal = 3666, kPressed = 3668, kHover = 3667, kDisabled = 3666;

    explicit CKavelAddTabButton(QWidget* parent = nullptr);
    // The tooltip "New Note", black on white.
    void SetUpToolTip();

protected:
    bool event(QEvent* event) override;
};

class CKavelVisualManager : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int kLook = 210;
    static constexpr QRgb kCaptionColor = 0xFFDDE0E2;  // RGB(221, 224, 226)
    // Tab pictures: left cap and middle strip by state (1 normal, 2 highlighted, 3 active).
    static constexpr unsigned kCapNormal = 3714, kStripNormal = 3713, kCapHighlighted = 3716,
                              kStripHighlighted = 3715, kCapActive = 3712, kStripActive = 3711;
    static constexpr unsigned kCloseNormal = 3719, kCloseHighlighted = 3720, kClosePressed = 3721;
    // Pins: the docked pane's standing pin and the pinned pane's lying one, each not hovered,
    // hovered and pressed.
    static constexpr unsigned kPinVertical[3] = {3883, 3884, 3885};
    static constexpr unsigned kPinHorizontal[3] = {3880, 3881, 3882};

    CKavelVisualManager();
    ~CKavelVisualManager() override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr, QStyleHintReturn* data = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The picture of a pin in the state (State_On: the pinned pane's).
    static unsigned PinPicture(QStyle::State state);
    // Places the add-tab button behind the last visible tab of the tab bar of a tab group (or
    // hides it when the note window is too narrow); nothing for other tab bars.
    void PlaceAddTabButton(QTabBar* bar);
    CKavelAddTabButton* GetAddTabButton() const { return m_addTab.data(); }

    // Whether the tab bar is a tab group's (its parent is an MDI area).
    static bool IsNoteTabBar(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawTab(const class QStyleOptionTab& tab, QPainter* painter, const QWidget* widget) const;

    QPointer<CKavelAddTabButton> m_addTab;
};

// Makes the look the application's style: the program's look for 210, plain Fusion otherwise.
void ApplyApplicationLook(int look);
