#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPoint>
#include <QWidget>
#include <memory>

#include "Setting/CSingleDrawBitmap.h"
#include "Setting/SettingToolTables.h"
#include "Setting/WindowDrag.h"
#include "orvi/Geometry.h"
#include "orvi/List.h"
#include "orvi/OrviSettingViewInterface.h"

namespace Orvi {

class CSingleButtonBitmap;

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
// A command sent to a popup (OrviCommandEvent): the popup handles it, nothing else does.
bool IsCommand(const QEvent* event);
// The command's id when it is a command of code 0, else -1.
int CommandOf(const QEvent* event);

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

// What the eraser and remover windows do alike over their own record (Info, with its size) and
// the attached view's record of that kind, read with Get and set back with Set.
template <class Info, class Listener, Info (OrviSettingViewInterface::*Get)(),
          void (OrviSettingViewInterface::*Set)(Info)>
struct EraserPopupBody {
    EraserSizePanel panel;
    Info info;
    List infoList;
    OrviSettingViewInterface* canvasView = nullptr;
    Listener* listener = nullptr;

    // Takes the record and highlights its size; the view is not told.
    void TakeInfo(QWidget* window, Info given) {
        info = given;
        panel.sizeIndex = EraserSizeIndex(given.size);
        window->update();
    }
    void SetShowPos(Rect anchor) {
        panel.anchorRect = anchor;
        panel.movePending = true;
    }
    void ClearAll() {
        if (listener) listener->OnClearAll();
    }
    // The highlighted size into the view's record and the own one.
    void ApplySize() {
        OrviSettingViewInterface* view = canvasView;
        if (!view) return;
        Info record = (view->*Get)();
        record.size = EraserSizeOf(panel.sizeIndex);
        info.size = record.size;
        (view->*Set)(record);
    }
    void MoveAbove(QWidget* window) {
        ToolPopup::MoveAbove(window, panel.anchorRect, ToolPopup::kEraserHeight);
    }
    // At each show and hide, with a view: its size highlighted, and the pending move made.
    void TakeViewSize(QWidget* window) {
        OrviSettingViewInterface* view = canvasView;
        if (!view) return;
        panel.sizeIndex = EraserSizeIndex((view->*Get)().size);
        if (panel.movePending) {
            MoveAbove(window);
            panel.movePending = false;
        }
    }
    // A popup command: the close key hides, "Clear all" tells the listener, the apply command
    // applies the highlighted size.
    void Command(QWidget* window, const QEvent* event) {
        switch (ToolPopup::CommandOf(event)) {
            case ToolPopup::kCloseId:
                window->hide();
                break;
            case ToolPopup::kClearAllId:
            case ToolPopup::kClearAllCommand:
                ClearAll();
                break;
            case ToolPopup::kApplyCommand:
                ApplySize();
                break;
            default:
                break;
        }
    }
    void Paint(QWidget* window) {
        QPainter painter(window);
        ToolPopup::PaintBackground(painter, ToolPopup::kEraserHeight,
                                   QStringLiteral("Eraser settings"), true);
        panel.Paint(painter);
    }
    void Press(QWidget* window, QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        panel.Press(window, event);
        window->update();
    }
    // A release on a picture applies its size.
    void Release(QWidget* window, QMouseEvent* event) {
        if (event->button() != Qt::LeftButton) return;
        if (!panel.Release(event)) return;
        ApplySize();
        window->update();
    }
};

}  // namespace Orvi
