#pragma once

// The property window's Paragraph pane: the alignment and the line spacing of the selected text
// boxes. The spacing is fixed (points, held in page units) or a multiple of the font size; the
// list shows the entries of the mode the selection has, and switching the mode converts the
// spacing. Alignment changes are told to the subscribed windows (1321).

#include <QStringList>

#include "Object/PropertyPane.h"

class CObjectBaseButton;
class CObjectStaticEx;
class CSkinCombo;
class QRadioButton;

class CObjectPropertyParagraph : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 426;
    static constexpr int kAlignLabelId = 7008, kSpacingLabelId = 7007;
    static constexpr int kLeftId = 1190, kCenterId = 1191, kRightId = 1192, kBothId = 1193;
    static constexpr int kSpacingBoxId = 1194;
    static constexpr int kFixedId = 1195, kMultipleId = 1196;
    static constexpr int kAlignMessage = 1321;

    explicit CObjectPropertyParagraph(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyParagraph() override;

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

    CSkinCombo* spacingBox() const { return m_spacing; }
    QRadioButton* fixedButton() const { return m_fixed; }
    QRadioButton* multipleButton() const { return m_multiple; }
    CObjectBaseButton* alignButton(int index) const;
    // -1 none reported, 0 fixed, 1 multiple.
    int spacingMode() const { return m_mode; }

protected:
    void OnInitialUpdate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Refills the spacing list for the stored mode and shows the selection's spacing; the
    // matching entry is only marked, nothing is applied.
    void FillSpacingList();
    void OnSpacingChosen();
    void OnModeClicked(int mode);
    void OnAlignClicked(int value);
    float Density() const;

    CObjectStaticEx* m_labels[2] = {};
    CObjectBaseButton* m_align[4] = {};
    CSkinCombo* m_spacing = nullptr;
    QRadioButton* m_fixed = nullptr;
    QRadioButton* m_multiple = nullptr;
    QStringList m_entries;
    int m_mode = -1;
};
