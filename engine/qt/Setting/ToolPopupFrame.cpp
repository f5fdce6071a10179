/*
 * Builds, paints and places fixed-width popups, and runs the size choice that two of them share.
 * The ToolPopup functions keep no state; EraserSizePanel holds the keys, the size pictures, the
 * chosen index and the drag. Create must come before the first paint or mouse event, as it places
 * the pictures. A left press then either starts a drag or goes to the pictures, and the release
 * ends that drag or picks a size, which EraserPopupBody writes to the view.
 */
#include "Setting/ToolPopupFrame.h"

#include <QMouseEvent>
#include <QPainter>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/SettingPanel.h"
#include "Setting/SettingPlacement.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr int kPopupBandHeight = 118;
// Left, middle, right, as DrawStretchedBand takes them.
constexpr unsigned kUpperBand[3] = {5041, 5040, 5042};
constexpr unsigned kLowerBand[3] = {5045, 5044, 5046};
constexpr unsigned kDivider = 5043;
// Down, up and hover looks, each left, middle and right.
constexpr unsigned kClearAllPictures[9] = {5079, 5076, 5082, 5077, 5074, 5080, 5078, 5075, 5081};
constexpr unsigned kPopupLeftButton = 1;

}  // namespace

namespace ToolPopup {

void MakeWindow(QWidget* window, QWidget* parent, int height) {
    window->setParent(parent, Qt::Tool | Qt::FramelessWindowHint);
    // The corner is provisional; MoveAbove sets the real one.
    window->setGeometry(0, 0, kWidth, height);
    window->hide();
}

std::unique_ptr<CSingleButtonBitmap> MakeCloseButton(QWidget* window) {
    return MakeSettingCloseButton(window, 421, 15, kCloseId);
}

bool InDragZone(const QPoint& at) {
    return at.x() > 0 && at.x() <= kWidth - 1 && at.y() > 0 && at.y() <= kTitleHeight - 1;
}

void MoveAbove(QWidget* window, const Rect& anchor, int height) {
    const SettingPlace place = PlaceAboveAnchor(anchor, height);
    // Sets place and size together, so any other size the window had is replaced.
    window->setGeometry(place.x, place.y, kWidth, height);
}

void PaintBackground(QPainter& painter, int height, const QString& title, bool eraser) {
    painter.fillRect(QRect(0, 0, kWidth, height), Qt::white);
    DrawTitleStrip(painter, kWidth, kTitleHeight, title);
    // With eraser the bands cover 79 to 197 and 197 to 315, which is kEraserHeight. Without it the
    // single band ends at 197, which is kSelectionHeight. A change to one height needs the others
    // changed too.
    int dividerTop = kTitleHeight;
    if (eraser) {
        DrawStretchedBand(painter, kTitleHeight, kWidth, kPopupBandHeight, kUpperBand[0],
                          kUpperBand[1], kUpperBand[2]);
        dividerTop = kTitleHeight + kPopupBandHeight;
    }
    DrawStretchedBand(painter, dividerTop, kWidth, kPopupBandHeight, kLowerBand[0], kLowerBand[1],
                      kLowerBand[2]);
    if (const QImage* divider = SettingPicture(kDivider)) {
        // Centred by whole halves: a divider 10 wide starts at 251 - 5 = 246.
        const QRect at(kWidth / 2 - divider->width() / 2, dividerTop, divider->width(),
                       kPopupBandHeight);
        painter.fillRect(at, Qt::white);
        painter.drawImage(at, *divider);
    }
}

void CopyInfoList(List& own, const List* given) {
    // Null or empty input leaves own as it was. As own is emptied before the items are added,
    // given must be a different list.
    if (!given || given->GetCount() < 1) return;
    own.RemoveAll();
    own.Add(given);
}

bool IsCommand(const QEvent* event) {
    return event->type() == OrviCommandEvent::EventType();
}

int CommandOf(const QEvent* event) {
    // The type test has to come first, since it is what makes the static_cast below valid.
    if (!IsCommand(event)) return -1;
    const auto* command = static_cast<const OrviCommandEvent*>(event);
    return command->code == 0 ? command->command : -1;
}

}  // namespace ToolPopup

EraserSizePanel::EraserSizePanel() = default;
// Defined here because the header only declares CSingleButtonBitmap, and unique_ptr needs the full
// type to delete it.
EraserSizePanel::~EraserSizePanel() = default;

void EraserSizePanel::Create(QWidget* window) {
    closeButton = ToolPopup::MakeCloseButton(window);
    auto clearAll = std::make_unique<CSingleButtonBitmap>();
    // Leaves 25 pixels on either side of the 502 wide window and lies within the lower band.
    clearAll->Create(25, 211, 477, 285, window, ToolPopup::kClearAllId);
    clearAll->SetMode(CSingleButtonBitmap::BUTTON_MODE_MULTI_HORIZONTAL);
    clearAll->LoadBitmaps(kClearAllPictures, 24, 0);
    auto title = std::make_unique<String>();
    // On success release gives up ownership to the button; on failure the String is freed here and
    // the key stays without a title.
    if (title->Construct("Clear all")) clearAll->SetTitle(title.release());
    clearAll->SetBackgoundColor(240, 240, 240, 255);
    clearAllButton = std::move(clearAll);
    for (int i = 0; i < kEraserSizeCount; ++i) {
        const EraserSizeEntry& entry = EraserSizeAt(i);
        pictures[i].create(nullptr, entry.rect, entry.id);
    }
}

void EraserSizePanel::Paint(QPainter& painter) {
    for (int i = 0; i < kEraserSizeCount; ++i) {
        const EraserSizeEntry& entry = EraserSizeAt(i);
        // The chosen size passes its highlighted picture for both looks. Pictures are set again at
        // each paint, so changing sizeIndex and repainting is enough to move the highlight.
        if (i == sizeIndex)
            pictures[i].LoadBitmaps(entry.highlighted, entry.highlighted, 0);
        else
            pictures[i].LoadBitmaps(entry.highlighted, entry.plain, 0);
        pictures[i].OnDraw(&painter);
    }
}

void EraserSizePanel::Press(QWidget* window, QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (ToolPopup::InDragZone(at)) {
        // The drag gets global coordinates because local ones shift as the window moves; the
        // pictures below are tested in local ones.
        drag.Begin(window, event->globalPosition().toPoint());
        return;
    }
    for (CSingleDrawBitmap& picture : pictures)
        picture.OnLButtonDown(kPopupLeftButton, at.x(), at.y());
}

void EraserSizePanel::Move(QMouseEvent* event) {
    drag.Follow(event);
}

bool EraserSizePanel::Release(QMouseEvent* event) {
    // Ending a drag must return before the pictures are asked, and the false result keeps
    // EraserPopupBody from applying a size.
    if (drag.Following()) {
        drag.End();
        return false;
    }
    const QPoint at = event->position().toPoint();
    for (int i = 0; i < kEraserSizeCount; ++i) {
        if (pictures[i].OnLButtonUp(kPopupLeftButton, at.x(), at.y())) {
            // ApplySize reads this index right after, so a hit on the third picture stores 2 and
            // applies entry 2. With no hit the former index is applied again.
            sizeIndex = i;
            break;
        }
    }
    return true;
}

}  // namespace Orvi
