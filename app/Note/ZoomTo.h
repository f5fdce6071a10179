#pragma once

// The note editor's modal "Zoom to" box: "Fit to window", five preset zooms (400, 200, 100, 50
// and 10 %) and a number field with a spin for any whole percentage from 10 to 400. The opener
// stores the fit ratio, calls SetCurrentZoom with its fit state and zoom ratio (1.0 is 100 %),
// runs the box and after OK reads whether the fit was chosen and the zoom ratio. UI thread only.

#include <array>

#include "Common/KavelDialog.h"
#include "Note/NoteEditView.h"

class QRadioButton;
class QSpinBox;
class CZoomSpinBox;

class CZoomTo : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1365;
    // The radios by index: 0 fit to window, then 400, 200, 100, 50 and 10 %.
    static constexpr int kRadioCount = 6;

    explicit CZoomTo(QWidget* parent = nullptr);
    ~CZoomTo() override;

    void SetCurrentZoom(int fitState, float zoom);

    QRadioButton* GetRadio(int index) const;
    QSpinBox* GetSpin() const;
    // The index of the checked radio, -1 when none is.
    int CheckedRadio() const;

    // Results and state, as the opener and the box read them.
    bool m_bFitChosen = false;
    int m_nPresetIndex = 0;
    int m_nCurrentPercent = 0;
    int m_nMode = 0;
    int m_nRadioIndex = 0;
    int m_nFitState = 0;
    float m_fZoomRatio = 0;
    float m_fFitRatio = 0;

    // Runs once, when the box is first shown.
    void OnInitDialog();

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnFitClicked();
    void OnPresetClicked(int index);
    void OnNumberChanged(const QString& text);
    // Checks the radio of the radio index only (none for -1).
    void WriteRadios();
    void SetSpinValue(int value);

    std::array<QRadioButton*, kRadioCount> m_radios{};
    CZoomSpinBox* m_spin = nullptr;
    bool m_initialised = false;
};

// The editor's "Zoom to..." box: runs a CZoomTo.
class CZoomToBox : public IZoomToBox {
public:
    bool Run(QWidget* parent, float fitRatio, int currentFit, float zoom, bool* windowFit,
             float* ratio) override;
};
