#pragma once

// The selection mode's form in the tool dialog: how the selection tool selects (lasso or
// rectangle, a canvas setting), the fill and outline of the selected objects through the active
// note's object panel connector, and their stacking order. Every command looks the note and its
// connector up anew, so a note closed meanwhile is found missing.

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "Note/NoteToolDlg.h"

class CColorButton;
class CSelectButton;

// What a colour button asks of the palette pop-up it runs.
struct CNoteSelectionPaletteRequest {
    // 1 fill, 2 line.
    int target = 0;
    // Where the pop-up opens (its top left, screen coordinates).
    QPoint at;
    // The fill's pop-up offers "No fill"; the line's shows the width slider.
    bool noFillBox = false;
    bool slider = false;
    // The slider's range and value; a slider without a range shows the value alone, disabled.
    bool sliderEnabled = false;
    int minSize = 0;
    int maxSize = 0;
    int size = 0;
};

// What the pop-up reports while it runs: palette colour words (0xAABBGGRR) and widths.
class INoteSelectionPaletteReports {
public:
    virtual ~INoteSelectionPaletteReports() = default;
    virtual void OnColorWord(unsigned word) = 0;
    virtual void OnLineSize(int size) = 0;
};

class CNoteToolFormSelection : public QWidget, public INoteToolForm {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 3555;
    enum ControlId : int {
        kLassoId = 32944,
        kRectangleId = 32945,
        kFillColorId = 32946,
        kLineColorId = 32947,
        kBringToFrontId = 32948,
        kSendToBackId = 32949,
    };
    // The selection's fill and line colour (wParam ARGB or -1), sent by the property panes.
    enum Message : int { UM_SELECTION_FILL_COLOR = 1322, UM_SELECTION_LINE_COLOR = 1323 };
    enum Target : int { kTargetNone = 0, kTargetFill = 1, kTargetLine = 2 };

    // Runs a palette pop-up to its end; the colour palettes install it. Without one the colour
    // buttons open nothing.
    using PaletteRunner =
        std::function<void(const CNoteSelectionPaletteRequest&, INoteSelectionPaletteReports&)>;
    static void SetPaletteRunner(PaletteRunner runner);

    explicit CNoteToolFormSelection(QWidget* parent = nullptr);
    ~CNoteToolFormSelection() override;

    void RefreshControls() override;
    // 0 checks lasso, 1 rectangle; any other type changes nothing.
    void SetSelectedButton(int type);

    void OnNoteSelectionLasso();
    void OnNoteSelectionRectangle();
    void OnNoteSelectionFillcolor();
    void OnNoteSelectionLinecolor();
    void OnNoteSelectionBringForward();
    void OnNoteSelectionSendBackward();

    CSelectButton* GetButton(int id) const;
    CColorButton* GetColorButton(int id) const;
    int GetColorTarget() const { return m_colorTarget; }

    // A message's colour as the button shows it: -1 is transparent, else the ARGB colour.
    static uint32_t ShownColor(intptr_t argb);
    // A palette colour word (0xAABBGGRR) as ARGB.
    static int ArgbFromPaletteWord(unsigned word);
    // The line pop-up's slider from the connector's limits and size.
    static void LineSlider(float minSize, float maxSize, float size,
                           CNoteSelectionPaletteRequest* request);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class PaletteReports;
    void SetSelectionType(int type);
    void RunPalette(int target);
    void ChangeOrder(bool toFront);

    CSelectButton* m_lasso = nullptr;
    CSelectButton* m_rectangle = nullptr;
    CSelectButton* m_bringToFront = nullptr;
    CSelectButton* m_sendToBack = nullptr;
    CColorButton* m_fillColor = nullptr;
    CColorButton* m_lineColor = nullptr;
    int m_colorTarget = kTargetNone;
    bool m_initialised = false;
};
