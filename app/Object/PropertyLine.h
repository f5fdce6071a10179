#pragma once

// The property window's Line pane: the line colour and thickness of the selection from the
// colour palette with its thickness row. A colour goes to the objects at once and is told to the
// editor's tool forms (1323); a thickness goes when the slider move ends.

#include "Object/PropertyPane.h"

class CObjectColorPaletteDlg;

class CObjectPropertyLine : public CObjectPropertyPane {
public:
    static constexpr int kTemplateId = 425;
    static constexpr int kLineColourMessage = 1323;

    explicit CObjectPropertyLine(CObjectPropertyMain* owner, QWidget* parent = nullptr);
    ~CObjectPropertyLine() override;

    CObjectColorPaletteDlg* Palette() const { return m_palette; }

    bool FocusFromTab() override;
    bool PreTranslateKey(QKeyEvent* event) override;

protected:
    void OnInitialUpdate() override;
    bool OnKavelMessage(int message, intptr_t wParam, intptr_t lParam, intptr_t* result) override;

private:
    CObjectColorPaletteDlg* m_palette;
};
