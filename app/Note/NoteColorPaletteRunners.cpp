#include "Note/NoteColorPaletteRunners.h"

#include <QPointer>
#include <QSlider>

#include "Note/NoteColorPalette.h"
#include "Note/NoteColorPaletteDlg.h"
#include "Note/NoteToolFormSelection.h"
#include "Note/NoteToolFormText.h"

namespace {

// The text form's line palette: a slider of widths 0 to 100.
constexpr int kTextSliderMin = 0;
constexpr int kTextSliderMax = 100;

// Hands the pop-up's choices to the selection form's reports.
class SelectionPaletteListener : public NoteColorPaletteDlgChangeListener {
public:
    explicit SelectionPaletteListener(INoteSelectionPaletteReports& reports) : m_reports(reports) {}
    void onSizeChanged(int size) override { m_reports.OnLineSize(size); }
    void onColorChanged(uint32_t colour) override { m_reports.OnColorWord(colour); }

private:
    INoteSelectionPaletteReports& m_reports;
};

// Hands the pop-up's choices to the text form, while it still exists.
class TextPaletteListener : public NoteColorPaletteDlgChangeListener {
public:
    explicit TextPaletteListener(CNoteToolFormText& form) : m_form(&form) {}
    void onSizeChanged(int size) override {
        if (!m_form.isNull()) m_form->OnPaletteSizeChanged(size);
    }
    void onColorChanged(uint32_t colour) override {
        if (!m_form.isNull()) m_form->OnPaletteColorChanged(colour);
    }

private:
    QPointer<CNoteToolFormText> m_form;
};

// Runs a configured pop-up at a point and destroys it afterwards. The pop-up lives on the heap:
// an owner destroyed while the pop-up's loop runs takes its child pop-up with it.
void RunAndDestroy(CNoteColorPaletteDlg* popup, NoteColorPaletteDlgChangeListener& listener,
                   QWidget* owner, const QPoint& at) {
    QPointer<CNoteColorPaletteDlg> alive(popup);
    popup->SetChangeListener(&listener);
    RunColorPalettePopup(popup->m_bShowSlider, owner, popup, at.x(), at.y());
    if (alive.isNull()) return;
    popup->SetChangeListener(nullptr);
    delete popup;
}

void RunSelectionPalette(const CNoteSelectionPaletteRequest& request,
                         INoteSelectionPaletteReports& reports) {
    auto* popup = new CNoteColorPaletteDlg(nullptr);
    popup->m_bShowNoFill = request.noFillBox ? 1 : 0;
    popup->m_bShowSlider = request.slider ? 1 : 0;
    if (request.slider) {
        popup->m_nSliderMin = request.minSize;
        popup->m_nSliderMax = request.maxSize;
        popup->SetSliderValue(request.size);
    }
    popup->Create();
    // Without a range of widths the slider shows the current width alone.
    if (request.slider && !request.sliderEnabled && popup->GetSlider() != nullptr)
        popup->GetSlider()->setEnabled(false);
    SelectionPaletteListener listener(reports);
    RunAndDestroy(popup, listener, nullptr, request.at);
}

void RunTextPalette(CNoteToolFormText& form, int target, QPoint at, int lineSize) {
    // 1 text colour, 2 fill with "No fill", 3 line with the width slider.
    if (target < 1 || target > 3) return;
    auto* popup = new CNoteColorPaletteDlg(&form);
    popup->m_bShowNoFill = target == 2 ? 1 : 0;
    popup->m_bShowSlider = target == 3 ? 1 : 0;
    if (target == 3) {
        popup->m_nSliderMin = kTextSliderMin;
        popup->m_nSliderMax = kTextSliderMax;
        popup->SetSliderValue(lineSize);
    }
    TextPaletteListener listener(form);
    RunAndDestroy(popup, listener, &form, at);
}

}  // namespace

void InstallNoteColorPaletteRunners() {
    CNoteToolFormSelection::SetPaletteRunner(RunSelectionPalette);
    CNoteToolFormText::SetPaletteRunner(RunTextPalette);
}

void RemoveNoteColorPaletteRunners() {
    CNoteToolFormSelection::SetPaletteRunner({});
    CNoteToolFormText::SetPaletteRunner({});
}
