#pragma once

// The property window's Size pane: the selected object's width and height in centimetres of a
// page shown as 21.00 x 37.33 cm, typed into two boxes and checked when a box loses the focus
// (at most 21 cm wide and 37 cm tall), optionally keeping the aspect ratio. On a page without a
// usable size both boxes stay empty and disabled.

#include <QSizeF>
#include <functional>

#include "Object/PropertyPane.h"
#include "Object/PropertyPaneValues.h"

class CObjectStaticEx;
class QCheckBox;
class QLineEdit;

class CObjectPropertySize : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 427;
    static constexpr int kWidthLabelId = 7000, kHeightLabelId = 7001, kWidthUnitId = 7002,
                         kHeightUnitId = 7003;
    static constexpr int kWidthBoxId = 1197, kHeightBoxId = 1198, kKeepRatioId = 1199;
    // The limit messages' string ids.
    static constexpr int kMaxWidthText = 164, kMaxHeightText = 165;

    explicit CObjectPropertySize(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertySize() override;

    // Re-reads the object size and shows it (also after the Font pane changes the text size).
    void RefreshObjectSize();
    // The window's fixed aspect ratio: keep ratio on, the box checked and disabled; the objects'
    // own setting is not touched.
    void SetKeepRatioLocked(bool locked);
    bool IsKeepRatioLocked() const { return m_keepRatioLocked; }

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

    // Where the page size comes from: the note of the window's object manager unless a source
    // is given (a window without a note); Refresh reads it.
    void SetPageSizeSource(std::function<QSizeF()> source);

    QLineEdit* widthBox() const { return m_width; }
    QLineEdit* heightBox() const { return m_height; }
    QCheckBox* keepRatioBox() const { return m_keep; }
    bool keepRatio() const { return m_keepRatio; }
    double shownWidth() const { return m_shownWidth; }
    double shownHeight() const { return m_shownHeight; }

    // A box losing the focus: the typed size is checked and applied, or the boxes restored.
    void OnWidthLeft();
    void OnHeightLeft();

protected:
    void OnInitialUpdate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged(QLineEdit* box, const char* handler);
    void CheckEntry(bool widthTyped);
    void RewriteBoxes();
    QSizeF PageSize() const;
    // The limit message with the limit put in; the boxes' checks wait while it is shown.
    void ShowLimit(int textId, const char* limit);

    CObjectStaticEx* m_labels[4] = {};
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QCheckBox* m_keep = nullptr;
    bool m_keepRatio = false;
    bool m_keepRatioLocked = false;
    PropertyPaneValues::SizeScales m_scales;
    double m_objectWidth = 0;
    double m_objectHeight = 0;
    double m_shownWidth = 0;
    double m_shownHeight = 0;
    bool m_closing = false;
    bool m_message = false;
    std::function<QSizeF()> m_pageSize;
};
