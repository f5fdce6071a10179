#pragma once

// The text form's line-spacing pop-up: two buttons, "Fixed" and "Magnification", each opening a
// drop list beside it (fixed spacings 1 to 128 display points, factors 0.1 to 2.0). Pressing a
// button switches the spacing type at once, converting the value through the display font size;
// choosing a list item sets the value. Both report (type, value) to one listener. The pop-up and
// its lists are frameless tool windows shown without activation; they hide when the
// application's focus leaves them.

#include <QAbstractButton>
#include <QFont>
#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

namespace Orvi {
class CGdiPlusBitmapResource;
}

// The owner-drawn button of the two choices: icon, separator, label and a small arrow. Return and
// Space never press it.
class CLineSpaceButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kIconCount = 7;
    // Icons by slot: unchecked normal, unchecked hover, checked pressed, checked hover, checked
    // normal, unchecked pressed (the seventh is the checked normal again).
    static constexpr unsigned kIconUncheckedNormal = 1981;
    static constexpr unsigned kIconUncheckedHover = 1982;
    static constexpr unsigned kIconCheckedPressed = 1983;
    static constexpr unsigned kIconCheckedNormal = 1985;
    static constexpr unsigned kIconCheckedHover = 1986;
    static constexpr unsigned kIconUncheckedPressed = 1987;

    explicit CLineSpaceButton(QWidget* parent = nullptr);
    ~CLineSpaceButton() override;

    // Stores the id and the further value, places the button and shows it.
    bool Create(const QString& label, const QRect& rect, QWidget* parent, int id, int data);
    void LoadIcons();
    void SetChecked(int checked);
    int GetChecked() const { return m_bChecked; }
    int GetCtrlId() const { return m_nCtrlId; }
    // 3 disabled, 2 pressed, 1 hovered, else 0.
    int DrawState() const;
    // The icon of the current state (see the slots above); 0 when none applies.
    unsigned IconId() const;
    void SetLabel(const QString& label) {
        m_strLabel = label;
        setText(label);
        setFont(LabelFont(label));
    }
    const QString& GetLabel() const { return m_strLabel; }
    int GetPressed() const { return m_nPressed; }
    int GetHover() const { return m_bHover; }
    QImage Render() const;
    // The label's font: 12 points, smaller where the label would not fit before the arrow.
    static QFont LabelFont(const QString& text);
    static constexpr int kLabelLeft = 30;
    static constexpr int kArrowLeft = 130;

    QRgb m_clrBack = 0xFFFFFFFF;

signals:
    // The pointer came onto the button: its list opens, as a menu's submenu does.
    void hovered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int m_nCtrlId = 0;
    int m_bChecked = 0;
    int m_nData = 0;
    int m_nPressed = 0;
    int m_bHover = 0;
    QString m_strLabel;
    QString m_strSecond;
};

// The drop list of one spacing type.
class CNoteLineSpaceListboxDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 845;
    static constexpr int kListId = 1011;

    class INoteLineSpaceListBoxDlgListener {
    public:
        virtual void getOwnerRect(QRect* rect) = 0;
        virtual void onCloseAll() = 0;
        virtual void onItemChosen() = 0;
        virtual void onReserved() {}
        virtual void onClickOnOwner(int x, int y) = 0;
        virtual ~INoteLineSpaceListBoxDlgListener() = default;
    };

    explicit CNoteLineSpaceListboxDlg(QWidget* parent);
    ~CNoteLineSpaceListboxDlg() override;

    void SetListener(INoteLineSpaceListBoxDlgListener* listener) { m_pListener = listener; }
    QListWidget& GetList() { return m_list; }
    // The application's focus left the list: a point on the owner pop-up goes to it, anywhere
    // else closes everything.
    void OnDeactivate(const QPoint& cursor);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget m_list;
    INoteLineSpaceListBoxDlgListener* m_pListener = nullptr;
};

class CNoteLineSpaceDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1966;
    static constexpr int kFixedButtonId = 7046;
    static constexpr int kMagnificationButtonId = 1044;
    static constexpr int kTypeFixed = 0;
    static constexpr int kTypeMultiple = 1;
    static constexpr int kFixedItems = 128;
    static constexpr int kMagnificationItems = 20;
    static constexpr int kListWidth = 64;
    static constexpr int kListHeight = 192;

    class INoteLineSpaceDlgListener {
    public:
        virtual void onLineSpaceChanged(int type, float value) = 0;
        virtual ~INoteLineSpaceDlgListener() = default;
    };

    explicit CNoteLineSpaceDlg(QWidget* parent);
    ~CNoteLineSpaceDlg() override;

    // Not owned.
    void SetListener(INoteLineSpaceDlgListener* listener) { m_pListener = listener; }
    INoteLineSpaceDlgListener* GetListener() const { return m_pListener; }
    // Takes the type, the value (clamped into the type's range) and the display font size; checks
    // the type's button and selects the value's item.
    void Init(int type, float value, float fontSize);
    void OnClickedLineSpaceFixedBtn();
    void OnClickedLineSpaceMagnificationBtn();
    // The current type's list's selected item becomes the value and is reported; all hides.
    void OnItemChosen();
    // Clears the list-open flag and hides both lists and the pop-up.
    void CloseAll();
    // A press on the pop-up while a list was open: switches type through the other button.
    void OnClickOnOwner(const QPoint& global);
    // The application's focus left the pop-up.
    void OnDeactivate(const QPoint& cursor);
    // The owner's button that shows and hides the pop-up: a press on it is left to its toggle.
    void SetToggleButton(QWidget* button) { m_toggleButton = button; }

    int GetType() const { return m_nType; }
    float GetValue() const { return m_fValue; }
    float GetFontSize() const { return m_fFontSize; }
    int GetListOpen() const { return m_bListOpen; }
    void SetListOpen(int open) { m_bListOpen = open; }
    CLineSpaceButton& GetFixedButton() { return m_fixedButton; }
    CLineSpaceButton& GetMagnificationButton() { return m_magnificationButton; }
    CNoteLineSpaceListboxDlg& GetFixedList() { return *m_fixedList; }
    CNoteLineSpaceListboxDlg& GetMagnificationList() { return *m_magnificationList; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListListener;

    // The pop-up's windows never take the focus, so a press elsewhere, another window taking the
    // focus, the program losing it or the owner hiding is where they lose their activation.
    void OnActivationLost(const QPoint& cursor);
    bool IsOwnWidget(const QWidget* widget) const;
    bool IsOwnPoint(const QPoint& global) const;
    void SelectListItem();
    void CheckTypeButton();
    void ShowList(CNoteLineSpaceListboxDlg& list, CLineSpaceButton& button);
    void Report();
    void OnFocusChanged(QWidget* old, QWidget* now);

    INoteLineSpaceDlgListener* m_pListener = nullptr;
    std::unique_ptr<ListListener> m_listListener;
    CLineSpaceButton m_fixedButton;
    CLineSpaceButton m_magnificationButton;
    // Top-level windows of their own, deleted with the pop-up.
    QPointer<CNoteLineSpaceListboxDlg> m_fixedList;
    QPointer<CNoteLineSpaceListboxDlg> m_magnificationList;
    int m_nType = -1;
    float m_fValue = 0;
    float m_fFontSize = 0;
    int m_bListOpen = 0;
    QPointer<QWidget> m_toggleButton;
    bool m_watching = false;
};
