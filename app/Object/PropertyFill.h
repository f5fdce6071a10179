#pragma once

// The property window's Fill pane: "No fill" or "Solid fill" with the colour palette. Opening it
// shows the selection's state and changes nothing; each choice afterwards goes to the objects at
// once and is told to the editor's tool forms (1322).

#include "Object/PropertyPane.h"

class CObjectColorPaletteDlg;
class QRadioButton;

class CObjectPropertyFill : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 101;
    static constexpr int kNoFillId = 7014;
    static constexpr int kSolidFillId = 7015;
    static constexpr int kFillColourMessage = 1322;

    explicit CObjectPropertyFill(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyFill() override;

    CObjectColorPaletteDlg* Palette() const { return m_palette; }
    QRadioButton* NoFillButton() const { return m_noFill; }
    QRadioButton* SolidFillButton() const { return m_solidFill; }
    // 0xAARRGGBB: the selection's fill until a palette colour is picked.
    unsigned CurrentColour() const { return m_colour; }
    int CheckedId() const { return m_checked; }

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

protected:
    void OnInitialUpdate() override;
    bool OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, intptr_t* result) override;

private:
    void onNoFill();
    void onSolidFill();
    void applyFill(unsigned argb);

    CObjectColorPaletteDlg* m_palette;
    QRadioButton* m_noFill;
    QRadioButton* m_solidFill;
    unsigned m_colour = 0;
    int m_checked = kNoFillId;
};
