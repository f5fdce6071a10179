#pragma once

// The program's skinned combo box (CSkinCombo) for font names and sizes: a face painted from
// pictures, an edit part (CComboBoxEdit) hosting a line edit, and a drop list in a popup
// (CListBoxDlg holding CComboBoxList) that opens below the box. A font-name list draws each
// name in its own face and previews the item the pointer rests on for 300 ms. The owner hears
// CBN_SELCHANGE (1) and CBN_EDITCHANGE (5) through comboNotify, with the box's control id.

#include <QImage>
#include <QListWidget>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "Common/SelectButton.h"

class QLineEdit;
class CSkinCombo;
namespace Orvi {
class CGdiPlusBitmapResource;
}

// Combo notification codes.
enum ComboNotification : int { CBN_SELCHANGE = 1, CBN_EDITCHANGE = 5 };
// Edit styles the box hands to its edit part.
constexpr unsigned ES_READONLY = 0x0800;
constexpr unsigned ES_NUMBER = 0x2000;

// A bordered child window hosting the edit control (id 1298).
class CComboBoxEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int kEditId = 1298;

    explicit CComboBoxEdit(CSkinCombo* owner);
    ~CComboBoxEdit() override;

    void CreateControl(unsigned style);
    void DeleteControl();
    void RepositionControl();
    void SetBackColorToEditbox(QColor colour);
    void SetFontToEditbox(bool bold, int height);
    // The face at the edit's height; an empty face changes nothing.
    void SetFontToEditbox(const QString& face);
    QLineEdit* GetEdit() const { return m_pEdit; }

    int m_nFontHeight = 16;
    int m_nBorder = 1;
    int m_nAlign = 0;  // 0 left, 1 centre, 2 right
    int m_nType = 0;
    int m_bBold = 0;
    QColor m_clrText = QColor(0, 0, 0);
    QColor m_clrBack = QColor(255, 255, 255);
    QColor m_clrBorderDark = QColor(78, 123, 164);
    QColor m_clrBorderLight = QColor(192, 195, 200);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSkinCombo* m_owner;
    QLineEdit* m_pEdit = nullptr;
    QFont m_font;
};

// The drop list (id 1300): rows 19 pixels high, drawn by the box's kind.
class CComboBoxList : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kListId = 1300;
    static constexpr int kRowHeight = 19;
    static constexpr int kPreviewDelayMs = 300;

    explicit CComboBoxList(CSkinCombo* owner, QWidget* parent);

    // The first row whose text equals the text exactly, -1 for none.
    int FindExact(const QString& text) const;
    // The key table of the list: returns true when the key is one of its keys.
    bool VKeyToItem(int key);
    bool IsPreviewPending() const { return m_previewTimer.isActive(); }

    int m_nFontHeight = 16;
    int m_bBold = 0;
    int m_nType = 0;
    QColor m_clrText = QColor(0, 0, 0);
    QColor m_clrBack = QColor(255, 255, 255);
    QColor m_clrSelText = QColor(255, 255, 128);
    QColor m_clrSelBack = QColor(128, 192, 255);
    QColor m_clrLine = QColor(255, 255, 255);
    QColor m_clrErase = QColor(255, 255, 255);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Selects a row as a key or the pointer does: the preview timer restarts (kinds other than
    // 5 and 6) and the list repaints.
    void SelectForPreview(int row);

    CSkinCombo* m_owner;
    QTimer m_previewTimer;
};

// The popup that holds the list, below the box.
class CListBoxDlg : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 845;

    explicit CListBoxDlg(CSkinCombo* owner);

    CComboBoxList m_list;
    CSkinCombo* m_pCombo;
    int m_nType = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

class CSkinCombo : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtonId = 1299;

    CSkinCombo();
    ~CSkinCombo() override;

    // Creates the box (style: ES_NUMBER and ES_READONLY go to the edit part) under parent with
    // its control id, and its parts. False for a null parent.
    bool Create(unsigned style, const QRect& rect, QWidget* parent, int id);
    int GetCtrlId() const { return m_nCtrlId; }

    void SetType(int kind);
    void SetImages(unsigned normal, unsigned open, unsigned hover, unsigned disabled);
    void SetOverlay(unsigned id);
    void SetEditText(const QString& text);
    void SetEditFont(const QString& face);
    // Takes the list's selection as the chosen item: closes the list, shows the text, focuses
    // the edit and notifies CBN_SELCHANGE with m_bPreview 0. Nothing without a selection.
    void OnSelectFromList();
    void SelectIndex(int index);
    // Notifies the owner; 0 when the box has no owner.
    int NotifyParent(int code);
    // Opens the list, or closes it when open.
    void ToggleList();
    // The preview of the item under the pointer (the list's timer).
    void OnPreview();
    // The size box's typed text: out of 8 to 64 it goes back to the current text; the owner
    // hears CBN_EDITCHANGE either way. Nothing when it equals the current text.
    void CommitTypedText();
    void OnPopupHidden();

    CComboBoxEdit& GetEditPart() { return m_edit; }
    CComboBoxList& GetList() { return m_popup.m_list; }
    CListBoxDlg& GetPopup() { return m_popup; }
    CSelectButton& GetButton() { return m_button; }
    const QString& GetText() const { return m_strText; }

    // The face as it paints now (null when there is no picture for its state).
    QImage ComposeFace() const;
    int DrawState() const;

    QRgb m_clrBack = 0xFFFFFFFF;
    int m_bPreview = 0;
    int m_nType = 0;
    int m_nButtonWidth = 20;
    int m_nHeight = 32;
    int m_nWidth = 72;
    double m_dListRows = 15.4;
    int m_nEditTop = 4;
    int m_nEditRight = 0;
    int m_nOpen = 0;
    int m_bHover = 0;

signals:
    void comboNotify(int controlId, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CComboBoxEdit m_edit;
    CSelectButton m_button;
    CListBoxDlg m_popup;
    QString m_strText;
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> m_pictures[5];
    int m_nCtrlId = 0;
    unsigned m_style = 0;
    QTimer m_hoverTimer;
};
