#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingViewInterface.h"

class QComboBox;

namespace Orvi {

class List;
class OrviColorPickerWnd;
class OrviTextPreView;
class String;
struct OrviSettingTextWndBody;

// The text setting popup, 480 x 565: a sample of the text, bold, italic and underline keys, a
// font box and a size box ("10" to "29"), two direction keys, the colour palette and the colour
// gradation. Every change goes at once into the attached canvas view's text record (read it,
// change it, set it back). The palette's spoid key puts the canvas into colour picking and shows
// the floating colour picker; the colour picked comes back through OnColorChanged. The window
// hides when it loses activation and moves next to its anchor at every show. Built in two
// phases; without body every operation does nothing.
class ORVI_EXPORT OrviSettingTextWnd
    : public QWidget,
      public OrviSettingViewInterface::SpoidColorPickerChangedEventListener {
public:
    static constexpr int kCloseId = 300;
    static constexpr int kFontBoxId = 1;
    static constexpr int kSizeBoxId = 2;

    OrviSettingTextWnd();
    // Takes its spoid listener back from the canvas view still attached. The process-wide font
    // table stays as it is: other windows and previews keep using it.
    ~OrviSettingTextWnd() override;

    // Makes the body and rebuilds the process-wide font table (OrviFont) from names and paths
    // (lists of String matched by position), and keeps owner. The int, the second window and the
    // float are not used. False when the body exists or cannot be made.
    bool Construct(int unused, List* names, List* paths, QWidget* owner, float unusedScale);
    // Makes the window a frameless tool window of parent, hidden; with body also its content
    // (without: E_INVALID_STATE). 1 once the window exists.
    int Create(QWidget* parent);
    // 0 hides the window and the floating picker, anything else shows it; 1 when the window was
    // visible before, else 0.
    int ShowWindow(int show);

    // The first view given stays until null detaches it; each call takes the attached view's
    // size and colour into the sample and registers the window as its spoid listener.
    void SetCanvasView(OrviSettingViewInterface* view);
    // The anchor (screen pixels, right and bottom exclusive) of every show.
    void SetShowPos(Rect anchor);
    void MoveWindowToCalculatedPos();
    // Writes the window's choice (colour, size, font, style, direction) into the view's record.
    void SetTextSettingInfo();
    // Adds a font name to the font box at its place in case-insensitive order; names that begin
    // with '@', and names the box holds already, are left out.
    void AddFont(String* name);

    // The palette's choice (type 14 is the spoid key), a gradation pick, the spoid's colour and
    // the floating picker's closing.
    void ColorChanged(int color, int type);
    void OnColorChanged(int color, int x, int y);
    void OnColorChanged(int color) override;
    void OnFloatingColorPickerClosed();

    // The parts, null without body or before Create.
    OrviTextPreView* Preview() const;
    QComboBox* FontBox() const;
    QComboBox* SizeBox() const;
    OrviColorPickerWnd* Picker() const;
    QWidget* Palette() const;
    QWidget* Gradation() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnCommand(int id);
    void SetAllActions(int action);
    void TakeColour(int argb);

    std::unique_ptr<OrviSettingTextWndBody> m_impl;
};

}  // namespace Orvi
