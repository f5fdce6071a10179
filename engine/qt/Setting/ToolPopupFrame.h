#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

#include "Setting/CSingleDrawBitmap.h"
#include "Setting/SettingToolTables.h"
#include "Setting/WindowDrag.h"
#include "orvi/Geometry.h"

class QMouseEvent;
class QPainter;

namespace Orvi {

class CSingleButtonBitmap;
class List;

// What the eraser, remover and selection windows share: 502 pixels wide, a title strip 79 high
// with a close key (id 300) and a drag zone over the strip, placed centred above their anchor.
namespace ToolPopup {

inline constexpr int kWidth = 502;
inline constexpr int kEraserHeight = 315;
inline constexpr int kSelectionHeight = 197;
inline constexpr int kTitleHeight = 79;
inline constexpr int kCloseId = 300;
inline constexpr int kClearAllId = 301;
inline constexpr int kApplyCommand = 5000;
inline constexpr int kClearAllCommand = 5001;

// A frameless tool window of parent, of the window's size, hidden.
void MakeWindow(QWidget* window, QWidget* parent, int height);
// The close key of the title strip.
std::unique_ptr<CSingleButtonBitmap> MakeCloseButton(QWidget* window);
// Inside the title strip's drag zone (0 < x <= 501, 0 < y <= 78).
bool InDragZone(const QPoint& at);
// Centred on the anchor, 10 pixels above it, at the window's size.
void MoveAbove(QWidget* window, const Rect& anchor, int height);
// The white background, the title strip, the picture bands and the divider of an eraser window
// (two bands) or of the selection window (one band).
void PaintBackground(QPainter& painter, int height, const QString& title, bool eraser);
// Empties own and appends the items of given, when given holds at least one.
void CopyInfoList(List& own, const List* given);

}  // namespace ToolPopup

// The common part of the eraser and remover windows: the five size pictures, the highlighted
// size, the close and "Clear all" keys, the anchor and the drag.
class EraserSizePanel {
public:
    EraserSizePanel();
    ~EraserSizePanel();
    EraserSizePanel(const EraserSizePanel&) = delete;
    EraserSizePanel& operator=(const EraserSizePanel&) = delete;

    // The keys as children of window and the size pictures.
    void Create(QWidget* window);
    void Paint(QPainter& painter);
    // A press: in the drag zone the window follows, elsewhere every picture is told.
    void Press(QWidget* window, QMouseEvent* event);
    void Move(QMouseEvent* event);
    // A release: false when it ended a drag; otherwise the first picture hit (in index order)
    // becomes the highlighted size, and true (also when none was hit).
    bool Release(QMouseEvent* event);

    int sizeIndex = 0;
    bool movePending = false;
    Rect anchorRect;
    std::unique_ptr<CSingleButtonBitmap> closeButton;
    std::unique_ptr<CSingleButtonBitmap> clearAllButton;
    CSingleDrawBitmap pictures[kEraserSizeCount];
    WindowDrag drag;
};

}  // namespace Orvi
