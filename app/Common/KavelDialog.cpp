/*
 * Gives the program's dialogs a common look, their texts by number, and controls that make room
 * for texts whose length depends on the language. A dialog sets its pixel geometry and texts in
 * its own showEvent and then calls the base one, which shows late-made children, runs
 * FitWindowTexts and counts the dialog as shown. FitWindowTexts goes through the controls from top
 * to bottom, widens or wraps them, pushes down what lies below and makes the window taller by the
 * sum. The message boxes take the same path: Prepare lays them out, the base fits them, and their
 * buttons end them with a result code. InitDialogGlobals has to run before the boxes are made,
 * since they read the font and the caption height from globals.
 */
#include "Common/KavelDialog.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/PictureButton.h"
#include "orvi/Log.h"

// The font KavelDialogFont copies; a default QFont until InitDialogGlobals puts the application's
// font here.
QFont UiLogFont;
// Title bar height that goes into the heights of the message boxes. The 24 stands until
// InitDialogGlobals asks the style.
int CaptionHeight = 24;

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// How many dialogs count as shown. SetShown changes it by one for each change of a dialog's own
// flag, so dialogs opened over one another add up, and closing the inner one leaves
// DialogShownFlag at 1.
std::atomic<int> g_shownDialogs{0};

// The centre of the main window, or of the primary screen when there is none.
QPoint MainWindowCentre() {
    // The cast gives null both when there is no main window and when the object is no widget; the
    // screen is used in either case.
    if (auto* frame = qobject_cast<QWidget*>(GetMainFrameWindow())) {
        const QRect r = frame->frameGeometry();
        // The frame geometry includes title bar and borders, so this is the middle of the window
        // as the user sees it: left 100 and width 801 give x 500.
        return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().center();
    return QPoint(0, 0);
}

// The centre of a widget on the screen: a window's frame, a child's own rectangle.
QPoint ScreenCentre(const QWidget* widget) {
    // A window's frame is already in screen coordinates, while a child's position is relative to
    // its parent and has to be mapped.
    if (widget->isWindow()) return widget->frameGeometry().center();
    return widget->mapToGlobal(widget->rect().center());
}

// The box centred over its owner (its parent, else the main window, else the screen).
void CentreOnOwner(QWidget* box) {
    QWidget* owner = box->parentWidget();
    if (owner == nullptr) owner = qobject_cast<QWidget*>(GetMainFrameWindow());
    const QPoint centre = owner != nullptr ? ScreenCentre(owner) : MainWindowCentre();
    // The box must have its final size by now, since half of it is subtracted here: a box of 458
    // by 157 over the centre (960, 540) goes to (731, 462). The Prepare methods therefore call
    // setFixedSize first.
    box->move(centre.x() - box->width() / 2, centre.y() - box->height() / 2);
}

}  // namespace

// Plain text format matters because messages can carry names the user typed, such as a tag: markup
// characters in them are shown as they are instead of being read as rich text. The label belongs
// to the parent, which deletes it.
QLabel* MakeDialogText(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(51, 51, 51));
    label->setPalette(palette);
    return label;
}

// A line drawn as an empty label. Having no text, it is passed over by IsTextLabel and so is not
// fitted itself, but GrowDown still moves it down when a text above it grows.
QLabel* MakeDialogSeparator(QWidget* parent) {
    auto* separator = new QLabel(parent);
    separator->setObjectName(QStringLiteral("Separator"));
    // A label leaves its background to the parent; without this the Window colour set below would
    // not be painted.
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, QColor(154, 154, 154));
    separator->setPalette(palette);
    return separator;
}

// Needs an owner that is not null and a box that already has its size. A box of 458 by 179 has its
// own centre at (228, 89), so over the point (960, 540) it goes to (732, 451).
void MoveCentredOver(QWidget* box, const QWidget* owner) {
    box->move(ScreenCentre(owner) - box->rect().center());
}

namespace {

// The room a button's style gives its text, and the text's need (with the icon beside it).
QSize ButtonTextRoom(const QAbstractButton* button) {
    // The style is asked for the contents rectangle because the space taken by borders, check
    // marks and radio marks differs from one style to the next. The rectangle asked for follows
    // the button's class; a button that is neither a push button, a check box nor a radio button
    // counts its whole size as room.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        element = QStyle::SE_RadioButtonContents;
    } else if (!qobject_cast<const QPushButton*>(button)) {
        return button->size();
    }
    return button->style()->subElementRect(element, &option, button).size();
}

// TextShowMnemonic keeps the ampersand that marks a shortcut out of the measured width. An icon
// adds its own width and 4 pixels more; its height is not taken into account.
QSize ButtonTextNeed(const QAbstractButton* button) {
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull()) need.rwidth() += button->iconSize().width() + 4;
    return need;
}

// A label showing text (not a picture, not rich text laid out by a document).
bool IsTextLabel(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && !label->text().isEmpty() && label->pixmap().isNull();
}

// A button showing its text; the program's picture buttons draw pictures (and a text of their
// own), their window text is only a name.
bool IsTextButton(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button != nullptr && !button->text().isEmpty() &&
           qobject_cast<const CPictureButton*>(widget) == nullptr;
}

// A plain panel whose children are placed by hand: fitted like the window.
bool IsPlainPanel(const QWidget* widget) {
    // A layout would put the children back where it wants them, so only panels without one are
    // fitted by hand.
    if (widget->layout() != nullptr || widget->isWindow()) return false;
    // These classes place their inner widgets themselves or have none that need placing. A tab
    // widget is excluded too, because FitPanel handles its pages one by one.
    if (qobject_cast<const QAbstractScrollArea*>(widget) ||
        qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTabWidget*>(widget) ||
        qobject_cast<const QStackedWidget*>(widget) ||
        qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLabel*>(widget))
        return false;
    // One shown child is enough to make it a panel. A widget without any, for instance one that
    // only paints itself, has nothing to fit.
    for (const QObject* child : widget->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w != nullptr && !w->isWindow() && !w->isHidden()) return true;
    }
    return false;
}

// The children of a panel that the fitting moves: shown (or to be shown) and not windows.
std::vector<QWidget*> PlacedChildren(QWidget* panel) {
    std::vector<QWidget*> children;
    for (QObject* child : panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w != nullptr && !w->isWindow() && !w->isHidden()) children.push_back(w);
    }
    // From top to bottom, so that the growth of an upper control has already moved the lower ones
    // when their turn comes. The stable sort keeps controls of equal y in the order children()
    // gave them. The list is sorted once per panel; later moves change the positions read from the
    // widgets, not the order.
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    return children;
}

// How far right a control may reach in its panel: the panel's width less a margin as wide as
// the control's own left margin (at most 20 pixels).
int RightLimit(const QWidget* control, const QWidget* panel) {
    // In a panel 458 wide, a control at x 40 may reach to 438 and one at x 8 to 450. A control
    // that starts left of the panel counts as having no margin and may use the full width.
    return panel->width() - std::clamp(control->x(), 0, 20);
}

// Makes a control `grow` pixels taller, moving its panel's children that lie wholly below its
// old bottom down and stretching those reaching across it.
void GrowDown(QWidget* control, int grow, const std::vector<QWidget*>& siblings) {
    // The first pixel row below the control, taken before anything moves: y 30 and height 20 give
    // 50. With a growth of 16, a sibling at y 54 moves to 70, while one that starts at 49 overlaps
    // the control and stays where it is.
    const int oldBottom = control->y() + control->height();
    for (QWidget* sibling : siblings) {
        if (sibling == control) continue;
        const QRect r = sibling->geometry();
        if (r.top() >= oldBottom) {
            sibling->move(r.x(), r.y() + grow);
        } else if (r.top() <= control->y() && r.y() + r.height() > oldBottom &&
                   !IsTextLabel(sibling) && !IsTextButton(sibling)) {
            // A sibling that starts no lower than the control and ends below it, such as a frame
            // drawn around it, has to keep enclosing it. From y 20 with height 80 it becomes 96
            // high for a growth of 16. Labels and text buttons standing beside the control keep
            // their size.
            sibling->resize(r.width(), r.height() + grow);
        }
    }
    control->resize(control->width(), control->height() + grow);
}

// Widens or heightens one label to its text; returns how much the panel's content below it
// moved down.
int FitLabel(QLabel* label, const QWidget* panel, const std::vector<QWidget*>& siblings) {
    // A label on one line first tries to stay on one line by getting wider. Only when the panel
    // has no room for that does it start to wrap, and the height step further down then measures
    // the wrapped text.
    if (!label->wordWrap()) {
        const QSize need = label->sizeHint();
        if (need.width() > label->width()) {
            // The width available from the label's left edge: at x 40 in a panel 458 wide it is
            // 398. A text that needs 390 gets a label of 390; one that needs 450 gets 398 and is
            // wrapped.
            const int limit = RightLimit(label, panel) - label->x();
            if (need.width() <= limit) {
                if (label->alignment() & Qt::AlignRight) {
                    // Right-aligned text keeps its right edge and grows to the left, at most to x
                    // 0. A label that ends at 200 and needs 150 then starts at 50.
                    const int right = label->x() + label->width();
                    label->setGeometry(std::max(0, right - need.width()), label->y(), need.width(),
                                       label->height());
                } else {
                    label->resize(need.width(), label->height());
                }
            } else {
                // The larger of the two, so that a label already reaching past the limit is not
                // made narrower.
                label->resize(std::max(label->width(), limit), label->height());
                label->setWordWrap(true);
            }
        }
    }
    // Has to follow the width step, because the height of a wrapped text depends on the final
    // width.
    const int needHeight =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    const int grow = needHeight - label->height();
    // The label is high enough; spare height is left as it is.
    if (grow <= 0) return 0;
    // Less than a line short: the label takes the room about itself, which lies empty in these
    // layouts; a line or more: what lies below makes way.
    if (grow < label->fontMetrics().lineSpacing()) {
        const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
        // The top edge rises according to the alignment, so the text stays about where it was
        // drawn. Take a label at y 30, 17 high, that needs 21: aligned to the top it stays at 30,
        // centred it starts at 28, aligned to the bottom at 26. No sibling moves, hence the return
        // value 0.
        const int up = vertical == Qt::AlignTop ? 0 : vertical == Qt::AlignBottom ? grow : grow / 2;
        label->setGeometry(label->x(), std::max(0, label->y() - up), label->width(), needHeight);
        return 0;
    }
    GrowDown(label, grow, siblings);
    return grow;
}

// Widens a button to its text within its panel, away from the panel's nearer edge; buttons
// beside it in its row move along.
void FitButton(QAbstractButton* button, const QWidget* panel,
               const std::vector<QWidget*>& siblings) {
    // Too low for its text: taller about its middle, within the panel.
    const int higher = ButtonTextNeed(button).height() - ButtonTextRoom(button).height();
    // The height comes first and on its own, since a button may be wide enough and still too low,
    // for example with a larger font.
    if (higher > 0) {
        // Half of the missing height goes above the button and half below. At y 118 and 26 high in
        // a panel of 179, a button that needs 4 more starts at 116 and becomes 30 high. Near the
        // lower edge the clamp moves it further up, so that it still ends inside the panel.
        const int top = std::clamp(button->y() - (higher + 1) / 2, 0,
                                   std::max(0, panel->height() - button->height() - higher));
        // The smaller value keeps the button from moving down, which the clamp would do to a
        // button placed at a negative y.
        button->setGeometry(button->x(), std::min(button->y(), top), button->width(),
                            button->height() + higher);
    }
    const int more = ButtonTextNeed(button).width() - ButtonTextRoom(button).width();
    if (more <= 0) return;
    // Read after the height step, so the row test and the final geometry below use the new top and
    // height.
    const QRect old = button->geometry();
    // A button in the right half keeps its right edge and grows to the left; one in the left half
    // does the opposite. At x 358 with width 86 in a panel of 458, the centre 400 lies beyond 229,
    // so it grows leftward.
    const bool leftward = old.center().x() > panel->width() / 2;
    // Growing leftward stops at half the usual margin: from x 358 at most 348 pixels, which ends
    // at x 10. Growing rightward stops at RightLimit. When that is less than the text needs, the
    // button takes what there is, and TextFitsControl still reports it as too narrow.
    const int grow = leftward ? std::min(more, old.x() - std::clamp(old.x(), 0, 20) / 2)
                              : std::min(more, RightLimit(button, panel) - (old.x() + old.width()));
    // There is no room on that side, or the button already reaches past the limit and a negative
    // growth would shrink it.
    if (grow <= 0) return;
    for (QWidget* sibling : siblings) {
        const QRect r = sibling->geometry();
        // The button's row is whatever shares at least one pixel row with it. QRect::bottom() is
        // the last row inside the rectangle, which is why the comparisons are strict.
        if (sibling == button || r.bottom() < old.top() || r.top() > old.bottom()) continue;
        // Buttons on the side the growth goes to move by the same amount and keep their gap. If a
        // button at 358 grows leftward by 20, it starts at 338 and its neighbour at 262 moves to
        // 242. Labels and other controls in the row stay where they are.
        if (leftward && r.right() < old.left() && qobject_cast<QAbstractButton*>(sibling))
            sibling->move(std::max(0, r.x() - grow), r.y());
        if (!leftward && r.left() > old.right() && qobject_cast<QAbstractButton*>(sibling))
            sibling->move(r.x() + grow, r.y());
    }
    if (leftward)
        button->setGeometry(old.x() - grow, old.y(), old.width() + grow, old.height());
    else
        button->resize(old.width() + grow, old.height());
}

// Fits a panel's texts; returns how much taller its content became.
int FitPanel(QWidget* panel) {
    const std::vector<QWidget*> children = PlacedChildren(panel);
    // Growths are added up because each has already pushed down what lies below it. Two labels of
    // one row that each grow by 16 through GrowDown move the content under them by 32 in all, and
    // the panel has to become 32 taller.
    int grown = 0;
    for (QWidget* child : children) {
        if (IsTextLabel(child)) {
            // IsTextLabel and IsTextButton have already checked the class, so the static casts in
            // these branches hold.
            grown += FitLabel(static_cast<QLabel*>(child), panel, children);
        } else if (IsTextButton(child)) {
            // Adds nothing to the sum: a button finds its extra height inside the panel and pushes
            // nothing down.
            FitButton(static_cast<QAbstractButton*>(child), panel, children);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(child)) {
            // Each page, shown or not, gets its texts' width; a page cannot grow its tabs.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->layout() == nullptr) FitPanel(tabs->widget(i));
        } else if (IsPlainPanel(child)) {
            // Goes down into nested panels first, so a panel's own growth is known before its
            // siblings make way for it.
            const int grow = FitPanel(child);
            if (grow > 0) {
                // The panel's own content moved already; the panel makes room for it.
                GrowDown(child, grow, children);
                grown += grow;
            }
        }
    }
    return grown;
}

}  // namespace

// Uses the same measures as the fitting but changes nothing, so after FitWindowTexts it tells
// whether a control really got the room its text needs. A control that is neither a text label nor
// a text button counts as fitting.
bool TextFitsControl(const QWidget* control) {
    if (IsTextButton(control)) {
        const auto* button = static_cast<const QAbstractButton*>(control);
        const QSize need = ButtonTextNeed(button);
        const QSize room = ButtonTextRoom(button);
        return need.width() <= room.width() && need.height() <= room.height();
    }
    if (!IsTextLabel(control)) return true;
    const auto* label = static_cast<const QLabel*>(control);
    // A wrapped text adapts to the width it is given, so height is the test here.
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    const QSize need = label->sizeHint();
    return need.width() <= label->width() && need.height() <= label->height();
}

// Fits the texts of a window, or of a widget inside one, whose children are placed by hand, and
// returns how much taller it became. The result is 0 for null, for a widget with a layout, and
// when nothing had to move down; labels and buttons may still have become wider in that last case.
int FitWindowTexts(QWidget* window) {
    if (window == nullptr || window->layout() != nullptr) return 0;
    const int grow = FitPanel(window);
    if (grow <= 0) return 0;
    const QSize size(window->width(), window->height() + grow);
    // Equal limits mean the size was fixed, and a plain resize would be held to the old size.
    // Setting the fixed size again moves both limits.
    if (window->minimumSize() == window->maximumSize()) {
        window->setFixedSize(size);
    } else {
        // The minimum rises along with the height, so the user cannot shrink the window back to
        // where its texts would lack room. It is capped at the largest size Qt allows.
        window->setMinimumHeight(std::min(window->minimumHeight() + grow, QWIDGETSIZE_MAX));
        window->resize(size);
    }
    // Half of the growth goes upward, so a window that was centred stays centred: 32 more pixels
    // move it up by 16. A child widget keeps the position its parent gave it.
    if (window->isWindow()) window->move(window->x(), window->y() - grow / 2);
    return grow;
}

// Needs the QApplication to exist, since font and style are read from it. It has to run before the
// first message box is made: the box takes its font in its constructor and would keep the earlier
// one.
void InitDialogGlobals() {
    UiLogFont = QApplication::font();
    UiLogFont.setPixelSize(16);
    CaptionHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

// The weight is on Qt's scale, where 500 is medium and 700 bold. The size is set in pixels because
// the dialogs are laid out in fixed pixels, and it is set here again so that it also holds if
// UiLogFont has not been initialised or was changed.
QFont KavelDialogFont(int weight) {
    QFont font = UiLogFont;
    font.setPixelSize(16);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Reduces the count to 0 or 1 for callers that want to know whether a dialog is open, not how many
// are.
int DialogShownFlag() {
    return g_shownDialogs.load() > 0 ? 1 : 0;
}

// Returns the text for a number, translated anew at each call, so a translator installed later
// takes effect from the next call. Qt finds a translation by the context Kavel and the English
// wording, not by the number: numbers with equal wording share one translation, and editing a
// literal here loses its translation until the catalogue has the new wording. Marks such as %1 or
// %d come back unfilled for the caller to replace.
QString KavelString(int id) {
    switch (id) {
        // The voice memo windows.
        case 3407:
            return QCoreApplication::translate("Kavel", "Voice memo");
        case 3390:
            return QCoreApplication::translate("Kavel", "Delete");
        case 3391:
            return QCoreApplication::translate("Kavel", "Rename");
        case 59440:
            return QCoreApplication::translate("Kavel", "Ok");
        case 59505:
            return QCoreApplication::translate("Kavel", "Voice memo will be deleted.");
        case 59543:
            return QCoreApplication::translate(
                "Kavel",
                "The voice memo that this tag was attached to has been deleted. This voice tag "
                "will be deleted.");
        case 59546:
            return QCoreApplication::translate("Kavel", "This file format is not supported");
        case 59553:
            return QCoreApplication::translate(
                "Kavel",
                "There are voice memo files attached to this note. Select which of these files "
                "will be copied to the current note.");
        case 59554:
            return QCoreApplication::translate("Kavel", "Select voice memos");
        case 59555:
            return QCoreApplication::translate("Kavel", "Copy voice memos");
        case 107:
            return QCoreApplication::translate("Kavel", "Templates");
        case 145:
            return QCoreApplication::translate("Kavel", "file does not exist.");
        // The page background and grid dialogs.
        case 123:
            return QCoreApplication::translate("Kavel", "To select pattern, select image first");
        case 2003:
            return QCoreApplication::translate("Kavel", "Image");
        case 2004:
            return QCoreApplication::translate("Kavel", "Pattern");
        case 2021:
            return QCoreApplication::translate("Kavel", "Image Files");
        case 3397:
            return QCoreApplication::translate("Kavel", "Show Grid");
        case 3408:
            return QCoreApplication::translate("Kavel", "Apply to all pages");
        case 3409:
            return QCoreApplication::translate("Kavel", "Background");
        case 2031:
            // A printf mark. QString::arg replaces numbered marks such as %1 and would leave %d
            // standing, so this text has to be filled differently from those with %1.
            return QCoreApplication::translate("Kavel",
                                               "Maximum number of index sections (%d) reached");
        case 3392:
            return QCoreApplication::translate("Kavel", "Page type");
        case 3393:
            return QCoreApplication::translate("Kavel", "Plain");
        case 3394:
            return QCoreApplication::translate("Kavel", "Template");
        case 116:
            return QCoreApplication::translate(
                "Kavel",
                "The file name is too long for the destination folder. You can shorten the file "
                "name and try again, or save to a location that has a shorter path.");
        case 122:
            // COneButtonDialog::SetDuplicateTagMessage puts the tag in place of %1. The line break
            // makes that box's Prepare reserve one more row.
            return QCoreApplication::translate(
                "Kavel", "There is already a tag called %1.\nTry again with a different name.");
        case 127:
            return QCoreApplication::translate(
                "Kavel",
                "Change the cover style that is applied\nautomatically when you create notes");
        case 128:
            return QCoreApplication::translate("Kavel", "Kavel");
        case 119:
            return QCoreApplication::translate(
                "Kavel", "After you set note pages as favorites, they will be shown here.");
        case 120:
            return QCoreApplication::translate(
                "Kavel", "After you tag note pages, they will be shown here.");
        case 121:
            return QCoreApplication::translate(
                "Kavel", "After you create notes, note pages will be shown here.");
        case 110:
            return QCoreApplication::translate("Kavel", "Add tags");
        case 2066:
            return QCoreApplication::translate("Kavel", "Remove Tags");
        case 2032:
            return QCoreApplication::translate("Kavel", "Add");
        case 2108:
            return QCoreApplication::translate("Kavel", "Folder");
        // The clip-art and shape chooser.
        case 3415:
            return QCoreApplication::translate("Kavel", "Illustration");
        case 59462:
            return QCoreApplication::translate("Kavel", "Clip art");
        case 59463:
            return QCoreApplication::translate("Kavel", "Shape");
        case 2079:
            return QCoreApplication::translate("Kavel", "Edit tags");
        case 2209:
            return QCoreApplication::translate("Kavel", "The selected tags will be deleted");
        case 2210:
            return QCoreApplication::translate(
                "Kavel", "Tag information will be removed from all tagged pages");
        case 2337:
            return QCoreApplication::translate("Kavel", "Rename Tag");
        case 2338:
            return QCoreApplication::translate("Kavel", "Create Tag");
        case 59414:
            return QCoreApplication::translate("Kavel", "Rename");
        case 2067:
            return QCoreApplication::translate("Kavel", "Deleted Items");
        case 2104:
            return QCoreApplication::translate("Kavel", "Favorites");
        case 2129:
            return QCoreApplication::translate("Kavel", "Library");
        case 2147:
            return QCoreApplication::translate("Kavel", "No favorites");
        case 2148:
            return QCoreApplication::translate("Kavel", "No notes");
        case 2149:
            return QCoreApplication::translate("Kavel", "No tags");
        case 2185:
            return QCoreApplication::translate("Kavel", "No results found.");
        case 2000:
            return QCoreApplication::translate(
                "Kavel",
                "You will be allowed to access saved files on your local drive only. If you want "
                "access to sync files on the server, go to Tools > Options > Sync to change the "
                "sync settings.");
        // The options dialog.
        case 2271:
            return QCoreApplication::translate("Kavel", "Options");
        case 2272:
            return QCoreApplication::translate("Kavel", "Apply");
        case 2024:
            return QCoreApplication::translate("Kavel", "General");
        case 2025:
            return QCoreApplication::translate("Kavel", "Note");
        case 2018:
            return QCoreApplication::translate("Kavel",
                                               "The folder name you specified is not valid.");
        case 2023:
            return QCoreApplication::translate(
                "Kavel", "It can not change the data folder to Parent or Child folder");
        case 2266:
            // The two leading spaces are part of the wording by which the translation is found, so
            // removing them here would also lose the translation.
            return QCoreApplication::translate("Kavel", "  Automatically start Kavel on login");
        case 2267:
            return QCoreApplication::translate("Kavel", "  Automatically check for updates");
        case 2268:
            return QCoreApplication::translate("Kavel", "Kavel local files");
        case 2269:
            return QCoreApplication::translate("Kavel", "Change...");
        case 2349:
            return QCoreApplication::translate("Kavel", "Select a folder");
        case 59674:
            return QCoreApplication::translate(
                "Kavel", "The installation path cannot be designated as the save path.");
        case 59675:
            return QCoreApplication::translate(
                "Kavel",
                "The folder already holds a file or folder of the same name as one in the "
                "library. Choose an empty folder or another one.");
        case 59676:
            return QCoreApplication::translate(
                "Kavel", "The library could not be moved. Every note stays where it was.");
        case 2153:
            return QCoreApplication::translate("Kavel", "Folder not found.");
        case 2270:
            return QCoreApplication::translate("Kavel", "Size of inserted image:");
        case 2159:
            return QCoreApplication::translate("Kavel", "Original");
        case 2128:
            // Only %1 is a mark and the second percent sign is shown: arg(70) gives Large (70%).
            return QCoreApplication::translate("Kavel", "Large (%1%)");
        case 2134:
            return QCoreApplication::translate("Kavel", "Medium (%1%)");
        case 2197:
            return QCoreApplication::translate("Kavel", "Small (%1%)");
        case 2273:
            return QCoreApplication::translate("Kavel", "Sync server");
        case 2274:
            return QCoreApplication::translate(
                "Kavel",
                "You can sync your notes and your scriblets using either your Velmora account "
                "or Evernote account.");
        case 2275:
            return QCoreApplication::translate("Kavel", "Synced server : ");
        case 2276:
            return QCoreApplication::translate("Kavel", "Change");
        case 2277:
            return QCoreApplication::translate("Kavel", "Sync notifications");
        case 2278:
            return QCoreApplication::translate("Kavel", "Synchronise automatically");
        case 2236:
            return QCoreApplication::translate("Kavel", "Evernote");
        case 2020:
            return QCoreApplication::translate("Kavel", "None (use local drive only)");
        case 2014:
            return QCoreApplication::translate("Kavel", "Every minute");
        case 2016:
            return QCoreApplication::translate("Kavel", "Every %1 minutes");
        case 2013:
            return QCoreApplication::translate("Kavel", "Every hour");
        case 2279:
            return QCoreApplication::translate("Kavel", "Change Sync Server");
        case 2130:
            return QCoreApplication::translate("Kavel", "Use local drive only");
        case 2182:
            return QCoreApplication::translate("Kavel", "Velmora account");
        case 2191:
            return QCoreApplication::translate(
                "Kavel",
                "Sync your notes and scriblets with your Velmora account or Evernote account to "
                "access Kavel from other phones, tablets, or PCs.");
        case 2202:
            return QCoreApplication::translate("Kavel", "Synchronisation completed");
        case 2205:
            return QCoreApplication::translate(
                "Kavel", "Sync server is not set. Do you want to change the sync server settings?");
        case 2206:
            return QCoreApplication::translate("Kavel", "Sync settings");
        // The second sync service's sign-in.
        case 2089:
            return QCoreApplication::translate("Kavel", "Evernote Account");
        case 2093:
            return QCoreApplication::translate("Kavel", "Export to Evernote");
        case 2094:
            return QCoreApplication::translate("Kavel", "Import from Evernote");
        case 2095:
            return QCoreApplication::translate("Kavel", "Sync with Evernote");
        case 2096:
            return QCoreApplication::translate(
                "Kavel", "The username or password you entered is incorrect.");
        case 2097:
            return QCoreApplication::translate("Kavel", "Unable to access your account?");
        case 2098:
            return QCoreApplication::translate("Kavel",
                                               "You can save your note files to your Evernote");
        case 2099:
            return QCoreApplication::translate("Kavel", "Sign in to your Evernote account");
        case 2116:
            return QCoreApplication::translate("Kavel", "ID");
        case 2164:
            return QCoreApplication::translate("Kavel", "Password");
        case 2196:
            return QCoreApplication::translate("Kavel", "Sign in");
        case 2201:
            return QCoreApplication::translate("Kavel", "Stay signed in");
        case 2336:
            return QCoreApplication::translate("Kavel", "Select sync server");
        case 32984:
            return QCoreApplication::translate("Kavel", "Evernote");
        case 2208:
            return QCoreApplication::translate("Kavel", "Tags");
        case 2215:
            return QCoreApplication::translate("Kavel", "Time");
        case 2264:
            return QCoreApplication::translate("Kavel",
                                               "Select a folder. Each page in the note will be "
                                               "saved as a separate file in the selected folder.");
        case 3726:
            return QCoreApplication::translate("Kavel",
                                               "Please create a note by clicking New note.");
        case 59603:
            return QCoreApplication::translate("Kavel", "Note list");
        case 59637:
            return QCoreApplication::translate("Kavel", "No Scriblets");
        case 59638:
            return QCoreApplication::translate(
                "Kavel", "Please, create a scriblet by click the New Scriblet.");
        case 59641:
            return QCoreApplication::translate("Kavel", "Change to list view");
        case 59642:
            return QCoreApplication::translate("Kavel", "Change to thumbnail view");
        case 151:
            return QCoreApplication::translate("Kavel", "Sync");
        case 2038:
            return QCoreApplication::translate("Kavel", "Attached file not found");
        case 2039:
            return QCoreApplication::translate("Kavel", "Available menu items");
        case 2041:
            return QCoreApplication::translate("Kavel", "Back");
        case 2044:
            return QCoreApplication::translate("Kavel", "1 note");
        case 2046:
            // A single note has its own text under 2044, because the count does not go through
            // Qt's plural forms.
            return QCoreApplication::translate("Kavel", "%d notes");
        case 2050:
            return QCoreApplication::translate("Kavel", "Failed to open file");
        case 2051:
            return QCoreApplication::translate("Kavel", "Check List");
        case 2060:
            return QCoreApplication::translate("Kavel", "Customize My Menu");
        case 2062:
            return QCoreApplication::translate("Kavel", "Database Configuration");
        case 2063:
            return QCoreApplication::translate("Kavel",
                                               "Failed to create the configuration database.");
        case 2076:
            return QCoreApplication::translate("Kavel", "Diary");
        case 2101:
            return QCoreApplication::translate("Kavel", "Export");
        case 2117:
            return QCoreApplication::translate("Kavel", "Import");
        case 2135:
            return QCoreApplication::translate("Kavel", "Meeting note");
        case 2142:
            return QCoreApplication::translate("Kavel", "My menu");
        case 2145:
            return QCoreApplication::translate("Kavel", "New note with template");
        case 2146:
            return QCoreApplication::translate("Kavel", "Next");
        case 2155:
            return QCoreApplication::translate("Kavel", "Open");
        case 2166:
            return QCoreApplication::translate("Kavel", "Print");
        case 2169:
            return QCoreApplication::translate("Kavel", "Print preview");
        case 2170:
            return QCoreApplication::translate("Kavel", "Recipe");
        case 2171:
            return QCoreApplication::translate("Kavel", "Redo");
        case 2184:
            return QCoreApplication::translate("Kavel", "Schedule");
        case 2188:
            return QCoreApplication::translate("Kavel", "Send to");
        case 2189:
            return QCoreApplication::translate(
                "Kavel",
                "Select one or more of the cover styles below.\nThe selected styles will be "
                "applied automatically, at random, when creating your notes.");
        case 2190:
            return QCoreApplication::translate(
                "Kavel",
                "Select one of the templates below.\nThe selected template will be used as the "
                "default to create your notes.");
        case 2193:
            return QCoreApplication::translate("Kavel", "Separator");
        case 2088:
            return QCoreApplication::translate("Kavel", "Error");
        case 2211:
            return QCoreApplication::translate("Kavel", "Select template style");
        case 2212:
            return QCoreApplication::translate("Kavel", "Change Default Template");
        case 2218:
            return QCoreApplication::translate("Kavel", "Undo");
        case 2239:
            return QCoreApplication::translate("Kavel", "Save");
        case 2242:
            return QCoreApplication::translate("Kavel", "Save as");
        case 2257:
            return QCoreApplication::translate("Kavel", "Kavel Files");
        case 2250:
            return QCoreApplication::translate("Kavel", "Change default cover");
        case 2286:
            return QCoreApplication::translate("Kavel", "Delete sketch recording");
        case 2342:
            return QCoreApplication::translate("Kavel", "Portrait templates (%1)");
        case 2343:
            return QCoreApplication::translate("Kavel", "Landscape templates (%1)");
        case 2352:
            return QCoreApplication::translate("Kavel", "New folder");
        case 3372:
            return QCoreApplication::translate("Kavel", "Blank");
        case 3374:
            return QCoreApplication::translate("Kavel", "Note");
        case 3377:
            return QCoreApplication::translate("Kavel", "Picture diary");
        case 3378:
            return QCoreApplication::translate("Kavel", "Special event");
        case 3379:
            return QCoreApplication::translate("Kavel", "Travel note");
        case 3380:
            return QCoreApplication::translate("Kavel", "Baby diary");
        case 3381:
            return QCoreApplication::translate("Kavel", "Movie review");
        case 3382:
            return QCoreApplication::translate("Kavel", "Wine review");
        case 3384:
            return QCoreApplication::translate("Kavel", "2-column note");
        case 3399:
            return QCoreApplication::translate("Kavel", "Saved");
        case 3722:
            return QCoreApplication::translate("Kavel", "Select cover style");
        case 3723:
            return QCoreApplication::translate("Kavel", "Add templates");
        case 3727:
            return QCoreApplication::translate("Kavel", "Save all");
        case 57344:
            return QCoreApplication::translate("Kavel", "Kavel");
        case 59400:
            return QCoreApplication::translate("Kavel", "Copy");
        case 59401:
            return QCoreApplication::translate("Kavel", "Cut");
        case 59402:
            return QCoreApplication::translate("Kavel", "Delete");
        case 59405:
            return QCoreApplication::translate("Kavel", "Paste");
        // The object context menus.
        case 59406:
            return QCoreApplication::translate("Kavel", "Take picture");
        case 59408:
            return QCoreApplication::translate("Kavel", "Play");
        case 59411:
            return QCoreApplication::translate("Kavel", "Set date");
        case 59412:
            return QCoreApplication::translate("Kavel", "Set end time");
        case 59413:
            return QCoreApplication::translate("Kavel", "Set start time");
        case 59416:
        case 59417:
            return QCoreApplication::translate("Kavel", "Bring to front");
        case 59418:
            return QCoreApplication::translate("Kavel", "Bring forwards");
        case 59419:
        case 59420:
            return QCoreApplication::translate("Kavel", "Send to back");
        case 59421:
            return QCoreApplication::translate("Kavel", "Send backwards");
        case 59430:
            return QCoreApplication::translate("Kavel", "Crop");
        case 59437:
            return QCoreApplication::translate("Kavel", "Insert image");
        case 59439:
            return QCoreApplication::translate("Kavel", "Unable to play this video.");
        case 59459:
            return QCoreApplication::translate("Kavel", "Properties");
        // The property window, its panes and their colour palette.
        case 59422:
            return QCoreApplication::translate("Kavel", "Fill");
        case 59423:
            return QCoreApplication::translate("Kavel", "Line");
        case 59424:
            return QCoreApplication::translate("Kavel", "Frame");
        case 59425:
            return QCoreApplication::translate("Kavel", "Effect");
        case 59426:
            return QCoreApplication::translate("Kavel", "Size");
        case 59427:
            return QCoreApplication::translate("Kavel", "Font");
        case 59428:
            return QCoreApplication::translate("Kavel", "Paragraph");
        case 59429:
            return QCoreApplication::translate("Kavel", "Properties");
        case 59464:
            return QCoreApplication::translate("Kavel", "Color");
        case 59473:
            return QCoreApplication::translate("Kavel", "No frame");
        case 59474:
            return QCoreApplication::translate("Kavel", "Preset frame");
        case 59475:
            return QCoreApplication::translate("Kavel", "Create frame");
        case 59494:
            return QCoreApplication::translate("Kavel", "Solid fill");
        case 59491:
            return QCoreApplication::translate("Kavel", "Rename");
        case 59492:
            return QCoreApplication::translate("Kavel", "Play voice");
        case 59507:
            return QCoreApplication::translate("Kavel", "Delete");
        case 59556:
            return QCoreApplication::translate("Kavel", "Edit card");
        case 59557:
            return QCoreApplication::translate("Kavel", "Edit weather");
        case 59502:
            return QCoreApplication::translate("Kavel",
                                               "Maximum number of characters (%1) exceeded.");
        case 59506:
            return QCoreApplication::translate("Kavel", "This voice tag will be deleted.");
        case 59508:
            return QCoreApplication::translate("Kavel", "Voice tag name cannot contain spaces.");
        case 59549:
            return QCoreApplication::translate("Kavel", "Maximum number of pages reached.");
        case 59575:
            // In printf terms these are minimum widths, not places: 3 and 12 give 3 / 12, and a
            // one-digit second number is padded with a space. QString::arg would read %1 and %2 as
            // places and leave both letters d in the text.
            return QCoreApplication::translate("Kavel", "%1d / %2d");
        case 59569:
            return QCoreApplication::translate("Kavel", "Next page");
        case 59570:
            return QCoreApplication::translate("Kavel", "Previous page");
        case 2048:
            return QCoreApplication::translate("Kavel", "Add page");
        case 59552:
            return QCoreApplication::translate("Kavel", "Select all");
        // The pen form.
        case 3359:
            return QCoreApplication::translate("Kavel", "Pen already exists");
        case 59465:
            return QCoreApplication::translate("Kavel", "Thickness");
        case 59493:
            return QCoreApplication::translate("Kavel", "No fill");
        case 59518:
            return QCoreApplication::translate("Kavel", "Pencil");
        case 59519:
            return QCoreApplication::translate("Kavel", "Art brush");
        case 59520:
            return QCoreApplication::translate("Kavel", "Calligraphy brush");
        case 59521:
            return QCoreApplication::translate("Kavel", "Pen");
        case 59522:
            return QCoreApplication::translate("Kavel", "Highlighter pen");
        case 59523:
            return QCoreApplication::translate("Kavel", "Correction pen");
        case 59525:
            return QCoreApplication::translate("Kavel", "Color");
        case 59526:
            return QCoreApplication::translate("Kavel", "Preset");
        case 59545:
            return QCoreApplication::translate("Kavel",
                                               "Maximum number of preset pens (%d) reached");
        case 59583:
            return QCoreApplication::translate("Kavel", "Transparency");
        case 59608:
            return QCoreApplication::translate("Kavel", "Fountain pen");
        case 59609:
            return QCoreApplication::translate("Kavel", "Calligraphy pen");
        // The object menu's picture chooser.
        case 59450:
            return QCoreApplication::translate("Kavel", "Kavel");
        case 2351:
            return QCoreApplication::translate("Kavel", "Unsupported image file");
        case 59441:
            return QCoreApplication::translate("Kavel", "OK");
        case 59442:
            return QCoreApplication::translate("Kavel", "Cancel");
        // The page bookmark dialog.
        case 59495:
            return QCoreApplication::translate("Kavel", "Title");
        case 59496:
            return QCoreApplication::translate("Kavel", "No index");
        case 59497:
            return QCoreApplication::translate("Kavel", "Index");
        case 59498:
            return QCoreApplication::translate("Kavel", "Color");
        case 59503:
            return QCoreApplication::translate("Kavel", "Index page");
        case 59582:
            return QCoreApplication::translate("Kavel", "Zoom out");
        case 3417:
            return QCoreApplication::translate("Kavel", "Magnification");
        case 2225:
            return QCoreApplication::translate("Kavel", "Fit to window");
        case 32788:
            return QCoreApplication::translate("Kavel", "View Side by Side");
        case 2226:
            return QCoreApplication::translate("Kavel", "Percent");
        case 2227:
            return QCoreApplication::translate("Kavel", "Zoom to");
        case 59444:
            return QCoreApplication::translate("Kavel", "Yes");
        case 59446:
            return QCoreApplication::translate("Kavel", "No");
        case 59448:
            return QCoreApplication::translate("Kavel", "Close");
        case 59460:
            return QCoreApplication::translate(
                "Kavel",
                "File names cannot contain the following characters :\n\\ / : * ? \" <> |");
        case 59453:
            return QCoreApplication::translate("Kavel", "YouTube");
        case 59455:
            return QCoreApplication::translate("Kavel", "Search");
        case 59456:
            return QCoreApplication::translate("Kavel", "No results found.");
        case 59457:
            return QCoreApplication::translate("Kavel", "Done");
        case 59500:
            return QCoreApplication::translate("Kavel", "Clear all");
        case 59501:
            return QCoreApplication::translate("Kavel", "Erase line by line");
        case 32944:
            return QCoreApplication::translate("Kavel", "Lasso");
        case 32945:
            return QCoreApplication::translate("Kavel", "Rectangle");
        case 32946:
            return QCoreApplication::translate("Kavel", "Shape fill");
        case 32947:
            return QCoreApplication::translate("Kavel", "Shape outline");
        case 32948:
            return QCoreApplication::translate("Kavel", "Bring to front");
        case 32949:
            return QCoreApplication::translate("Kavel", "Send to back");
        case 59477:
            return QCoreApplication::translate("Kavel", "Left");
        case 59479:
            return QCoreApplication::translate("Kavel", "Right");
        case 59542:
            return QCoreApplication::translate("Kavel",
                                               "Maximum number of voice tags (%1) reached");
        case 59514:
            return QCoreApplication::translate("Kavel", "Handwriting mode");
        case 59515:
            return QCoreApplication::translate("Kavel", "Text mode");
        case 59516:
            return QCoreApplication::translate("Kavel", "Eraser mode");
        case 59517:
            return QCoreApplication::translate("Kavel", "Selection mode");
        case 59559:
            return QCoreApplication::translate("Kavel", "Update");
        case 59560:
            return QCoreApplication::translate(
                "Kavel",
                "A new version of Kavel is available.\nDo you want to update to the latest "
                "version?");
        case 59561:
            return QCoreApplication::translate("Kavel", "Do not show for 7 days.");
        case 59562:
            return QCoreApplication::translate("Kavel",
                                               "Maximum number of text boxes (%1) reached.");
        case 59563:
            return QCoreApplication::translate("Kavel", "Maximum number of objects (%1) reached.");
        case 59587:
            return QCoreApplication::translate("Kavel", "Scriblet");
        // The Scriblet window's texts.
        case 2183:
            return QCoreApplication::translate("Kavel", "Do you want to save changes?");
        case 59601:
            return QCoreApplication::translate("Kavel", "Pen colors");
        case 59602:
            return QCoreApplication::translate("Kavel", "Background color");
        case 59636:
            return QCoreApplication::translate("Kavel", "Save as Kavel");
        case 59684:
            return QCoreApplication::translate("Kavel",
                                               "Scriblet File open Failed!\n Please check File.");
        case 59685:
            return QCoreApplication::translate(
                "Kavel",
                "An scriblet is already open. Please close the scriblet before opening another "
                "file and try again.");
        case 59595:
            return QCoreApplication::translate("Kavel", "New");
        case 59597:
            return QCoreApplication::translate("Kavel", "Saved to Kavel");
        case 59682:
            return QCoreApplication::translate(
                "Kavel",
                "A file with this name is already open. \nPlease rename the file before saving.");
        case 59683:
            return QCoreApplication::translate(
                "Kavel", "Failed to open the note file. \nPlease check the note file.");
        // The background-image downloads dialog.
        case 2340:
            return QCoreApplication::translate("Kavel", "Download background images");
        case 2077:
            return QCoreApplication::translate("Kavel", "Download");
        case 2042:
            return QCoreApplication::translate("Kavel", "Background images");
        case 2339:
            return QCoreApplication::translate("Kavel", "Downloaded background image");
        case 2346:
            return QCoreApplication::translate("Kavel", "Portrait images  (%1)");
        case 2347:
            return QCoreApplication::translate("Kavel", "Landscape images  (%1)");
        case 2090:
            return QCoreApplication::translate("Kavel", "Network Error");
        case 3416:
            return QCoreApplication::translate(
                "Kavel", "After you download background images, they will be shown here.");
        case 3418:
            return QCoreApplication::translate(
                "Kavel", "Some background images could not be deleted completely.");
        // The tool pane's insert bar.
        case 105:
            return QCoreApplication::translate(
                "Kavel", "No network connection. Connect to network and try again.");
        case 2232:
            return QCoreApplication::translate("Kavel", "Images");
        case 2248:
            return QCoreApplication::translate("Kavel", "Videos");
        case 2353:
            return QCoreApplication::translate("Kavel", "Invalid file path");
        case 59504:
            return QCoreApplication::translate(
                "Kavel",
                "Failed to contact the YouTube server.\nKavel is not connected to the "
                "network.");
        case 59511:
            return QCoreApplication::translate("Kavel", "Insert");
        case 59576:
            return QCoreApplication::translate(
                "Kavel",
                "The program could not detect any capture devices.\nPlease ensure that your "
                "capture hardware is properly configured and its drivers are installed and "
                "configured properly.");
        // The webcam's take-picture and record-video dialogs.
        case 59584:
            return QCoreApplication::translate("Kavel", "Record video");
        case 59585:
            return QCoreApplication::translate("Kavel", "Image Taken");
        case 59598:
            return QCoreApplication::translate("Kavel", "Close without saving the image?");
        case 59599:
            return QCoreApplication::translate("Kavel", "Close without saving the video?");
        case 3560:
            return QCoreApplication::translate("Kavel", "Retake");
        // The map dialog, its capture and preview.
        case 3561:
            return QCoreApplication::translate("Kavel", "Map");
        case 3562:
            return QCoreApplication::translate("Kavel", "Captured map");
        case 59600:
            return QCoreApplication::translate("Kavel", "Capture");
        case 59681:
            // Not wording but a pair of numbers with decimal points, joined by a comma. It still
            // goes through the translator, so an entry in a catalogue would change the numbers
            // themselves.
            return QCoreApplication::translate("Kavel", "38.8935965,-77.014576");
        // The note window's find and replace bar and its sketch-recording bar.
        case 130:
            return QCoreApplication::translate("Kavel", "Replace");
        case 133:
            return QCoreApplication::translate("Kavel", "Find what:");
        case 144:
            return QCoreApplication::translate("Kavel", "Find next");
        case 152:
            return QCoreApplication::translate("Kavel", "Find previous");
        case 153:
            return QCoreApplication::translate("Kavel", "Replace all");
        case 154:
            return QCoreApplication::translate("Kavel", "Replace with");
        case 155:
            return QCoreApplication::translate("Kavel", "Match case");
        case 156:
            return QCoreApplication::translate("Kavel", "No results found");
        case 157:
            return QCoreApplication::translate("Kavel", "1 match has been replaced");
        case 158:
            // The plural partner of 157; the count goes in at a printf mark, not at a numbered
            // one.
            return QCoreApplication::translate("Kavel", "%d matches have been replaced");
        case 159:
            return QCoreApplication::translate("Kavel", "There are no more matches");
        case 2186:
            return QCoreApplication::translate("Kavel", "Find");
        case 2287:
            return QCoreApplication::translate("Kavel", "This sketch recording will be deleted.");
        case 59571:
            return QCoreApplication::translate("Kavel", "Record");
        case 59572:
            return QCoreApplication::translate("Kavel", "Play");
        case 59573:
            return QCoreApplication::translate("Kavel", "Stop");
        case 59574:
            return QCoreApplication::translate("Kavel", "Delete");
        case 59640:
            return QCoreApplication::translate("Kavel", "Find all");
        // The hypertext box and the date and time picker.
        case 2357:
            return QCoreApplication::translate("Kavel", "Open Web address");
        case 2358:
            return QCoreApplication::translate("Kavel", "Select text");
        case 2359:
            return QCoreApplication::translate("Kavel", "Send email");
        case 59512:
            return QCoreApplication::translate("Kavel", "Set");
        // The property panes: labels, buttons, effect names and limit messages.
        case 164:
            // The mark takes a piece of text, so the number, with its decimal mark, has to be
            // turned into characters before it is filled in.
            return QCoreApplication::translate("Kavel", "Maximum width is %s cm");
        case 165:
            return QCoreApplication::translate("Kavel", "Maximum height is %s cm");
        case 59431:
            return QCoreApplication::translate("Kavel", "Negative");
        case 59432:
            return QCoreApplication::translate("Kavel", "Grey");
        case 59433:
            return QCoreApplication::translate("Kavel", "Fusain");
        case 59434:
            return QCoreApplication::translate("Kavel", "Sepia");
        case 59435:
            return QCoreApplication::translate("Kavel", "Pencil sketch");
        case 59436:
            return QCoreApplication::translate("Kavel", "Pen sketch");
        case 59467:
            return QCoreApplication::translate("Kavel", "Font");
        case 59468:
            return QCoreApplication::translate("Kavel", "Size");
        case 59469:
            return QCoreApplication::translate("Kavel", "Effect");
        case 59470:
            return QCoreApplication::translate("Kavel", "Bold");
        case 59471:
            return QCoreApplication::translate("Kavel", "Italic");
        case 59472:
            return QCoreApplication::translate("Kavel", "Underline");
        case 59476:
            return QCoreApplication::translate("Kavel", "Align");
        case 59481:
            return QCoreApplication::translate("Kavel", "Line spacing");
        case 59482:
            return QCoreApplication::translate("Kavel", "Fixed");
        case 59483:
            return QCoreApplication::translate("Kavel", "Multiple");
        case 59484:
            return QCoreApplication::translate("Kavel", "Width");
        case 59485:
            return QCoreApplication::translate("Kavel", "Height");
        case 59487:
            return QCoreApplication::translate("Kavel", "cm");
        case 59488:
            return QCoreApplication::translate("Kavel", "Keep aspect ratio");
        case 59489:
            return QCoreApplication::translate("Kavel", "No effect");
        case 59490:
            return QCoreApplication::translate("Kavel", "Effect");
        default:
            // An unknown number gives a null string, which shows as empty. A mistyped number
            // therefore turns up as a blank control or title and not as an error.
            return QString();
    }
}

// Loads a picture by its number and turns pure red, which serves as the key colour, into
// transparency, so the dialog's background shows through there.
QImage KavelIconPicture(unsigned id) {
    QImage image = LoadPngResourceImage(id);
    // A picture that could not be loaded is handed back as it is; CMessageBoxBase::paintEvent
    // tests for that and draws nothing.
    if (image.isNull()) return image;
    // The loop reads each pixel as one 32-bit QRgb, while a PNG may load in another format, for
    // instance with a palette.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The mask ignores the opacity, so red matches whatever its alpha value is: 0xffff0000
        // becomes 0, which is fully transparent, while 0xfffe0000 is kept as an ordinary colour.
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xffffffu) == 0xff0000u) row[x] = 0;
    }
    return image;
}

// The template number is just stored here; the dialogs in this code place their controls
// themselves, in pixels.
CKavelDialog::CKavelDialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {}

// Takes the dialog out of the count if it is destroyed while shown. This cannot be left to
// hideEvent: by the time the QWidget destructor hides the window, this class's override is no
// longer reached.
CKavelDialog::~CKavelDialog() {
    SetShown(false);
}

// Expects the derived class to have set geometry and texts already, which is why the derived
// showEvent methods lay out first and call this one afterwards. The steps in here depend on one
// another: show the children, fit the texts, then count the dialog.
void CKavelDialog::showEvent(QShowEvent* event) {
    // A dialog that makes its controls as it is shown made them after Qt showed its children:
    // they show now, unless the dialog hid them on purpose.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Children that are windows are left out, or a dialog owned by this one would open along
        // with it. This loop has to run before the fitting, because PlacedChildren skips hidden
        // controls and their texts would stay unfitted. Showing a direct child also shows the
        // children inside it.
        if (!child->isWindow() && child->isHidden() &&
            !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
    // Each dialog has laid itself out by now; its texts get the room they need.
    FitWindowTexts(this);
    QDialog::showEvent(event);
    // A modeless bar is not counted unless it is shown modally, so it alone does not make
    // DialogShownFlag return 1.
    SetShown(!m_modelessBar || isModal());
}

// Ending a dialog with done() hides it, so that way of closing also brings the count down here,
// not just a plain hide().
void CKavelDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    SetShown(false);
}

// The dialog's own flag remembers whether it is part of the total, which makes repeated calls
// harmless. A hide followed by the destructor subtracts once, a second show event adds nothing,
// and a modeless bar that was not added is not subtracted either.
void CKavelDialog::SetShown(bool shown) {
    if (shown == m_counted) return;
    m_counted = shown;
    g_shownDialogs += shown ? 1 : -1;
}

// Sets up what the message boxes share: frame, font, separator line and picture. The texts and
// buttons come from the derived constructors through MakeText and MakeButton, and the geometry
// from their Prepare methods.
CMessageBoxBase::CMessageBoxBase(int templateId, QWidget* parent)
    : CKavelDialog(templateId, parent) {
    // Replaces the flags as a whole, so title, system menu and close button have to be named here.
    // It belongs in the constructor because changing the flags of a visible window hides it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The children take over this font, and COneButtonDialog::Prepare measures its texts with it,
    // so measured and drawn widths agree.
    setFont(KavelDialogFont(500));
    m_separator = MakeDialogSeparator(this);
    // Picture and drawing size to start with. COneButtonDialog chooses both again whenever it is
    // shown; the two boxes with several buttons leave them as set here.
    m_icon = KavelIconPicture(1469);
    m_iconSize = QSize(35, 29);
}

// Because the label wraps, FitLabel leaves its width alone and adjusts just the height. Being
// aligned to the top, it takes a small shortage of height downward and its first line does not
// move.
QLabel* CMessageBoxBase::MakeText(const char* name) {
    QLabel* label = MakeDialogText(this, name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The result code is copied into the handler, so each button ends the box with its own value,
// which is what exec() returns. Passing the box as context ends the connection together with it.
QPushButton* CMessageBoxBase::MakeButton(const char* name, int result) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void CMessageBoxBase::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    // Without a picture the box is still complete; its texts keep their place and the space on the
    // left stays empty.
    if (m_icon.isNull()) return;
    QPainter painter(this);
    // The picture is scaled into m_iconSize. Starting at x 40, one 35 pixels wide ends at 75,
    // clear of the message, which begins at 86.
    painter.drawImage(QRect(QPoint(40, 26), m_iconSize), m_icon);
}

// A click on the button ends the box with IDCANCEL, while HandleKey ends it with IDOK. Both values
// mean that the box was closed, so a caller cannot read agreement or refusal from them.
COneButtonDialog::COneButtonDialog(QWidget* parent) : CMessageBoxBase(994, parent) {
    m_message = MakeText("Message");
    m_subMessage = MakeText("SubMessage");
    m_button = MakeButton("Button", IDCANCEL);
    // Return and Escape are this box's own keys, not the button's.
    m_button->setAutoDefault(false);
    // Key presses go to the button while it has the focus. The filter lets HandleKey see them
    // first; otherwise the arrows would reach the button, which uses them to move the focus.
    m_button->installEventFilter(this);
}

// Replaces the message as a whole. It has to be called before the box is shown, since Prepare
// copies m_strMessage into the label at that time.
void COneButtonDialog::SetDuplicateTagMessage(const QString& tag) {
    m_strMessage = KavelString(122).arg(tag);
}

// Lays the box out from the texts as they are at the moment of showing, so title, messages, button
// text and icon style must be set before. The heights are estimated from the text widths; where a
// label still needs more, the fitting in the base showEvent corrects it afterwards.
void COneButtonDialog::Prepare() {
    ORVI_LOG(2, kLogPrefix, "COneButtonDialog::OnInitDialog()");
    if (m_nIconStyle == 0) {
        m_icon = KavelIconPicture(1468);
        m_iconSize = QSize(30, 30);
    } else {
        m_icon = KavelIconPicture(1469);
        // Drawn at its own size if it was loaded. The fixed size just keeps the member valid,
        // since a missing picture is not painted.
        m_iconSize = m_icon.isNull() ? QSize(35, 29) : m_icon.size();
    }
    const QFontMetrics metrics(font());
    const int w1 = metrics.horizontalAdvance(m_strMessage);
    const int w2 = metrics.horizontalAdvance(m_strSubMessage);
    // Counts rows 340 pixels wide and 16 high. A text of 200 pixels gives 200 / 340 + 1 = 1 row,
    // one of 700 gives 3 rows or 48 pixels. Lines that break early at a word can need more than
    // this.
    int h1 = (w1 / 340 + 1) * 16;
    // A line break adds one row, however many breaks the text contains.
    if (m_strMessage.contains(QLatin1Char('\n'))) h1 += 16;
    const int h2 = (w2 / 340 + 1) * 16;
    const QPoint centre = MainWindowCentre();
    if (m_strSubMessage.isEmpty()) {
        // With one row, h1 is 16: the box is 157 high, the separator lies at 90, and the button
        // runs from 99 to 125.
        setFixedSize(458, h1 + 141);
        // The offsets reckon with a box larger than the size set above: 236 is half of 472, which
        // is 14 more than the width, and 159 is 18 more than 141. The branch for two texts adds
        // the same 18.
        move(centre.x() - 236, centre.y() - (h1 + 159) / 2);
        m_message->setGeometry(86, 33, 340, h1 + 2);
        // Hiding it explicitly also keeps it hidden later on: the loop in CKavelDialog::showEvent
        // shows just those hidden children that were not hidden on purpose.
        m_subMessage->hide();
        m_separator->setGeometry(0, h1 + 74, 458, 1);
        m_button->setGeometry(358, h1 + 83, 86, 26);
    } else {
        // Unlike the branch above, this one adds the caption height. With one row for each text
        // and a caption of 24 the box is 24 + 16 + 16 + 105 = 161 high, the second text starts at
        // 44, the separator lies at 92 and the button at 101.
        const int height = CaptionHeight + h1 + h2 + 105;
        setFixedSize(458, height);
        move(centre.x() - 236, centre.y() - (height + 18) / 2);
        m_message->setGeometry(86, 23, 340, h1 + 2);
        m_subMessage->setGeometry(86, h1 + 28, 330, h2 + 2);
        m_subMessage->setText(m_strSubMessage);
        // Needed when the same box was shown before without a second text, because that hid the
        // label explicitly.
        m_subMessage->show();
        m_separator->setGeometry(0, h1 + h2 + 60, 458, 1);
        m_button->setGeometry(358, h1 + h2 + 69, 86, 26);
    }
    setWindowTitle(m_strTitle);
    m_message->setText(m_strMessage);
    // A box that is given no button text shows the one for 59442, Cancel.
    m_button->setText(m_strButtonText.isEmpty() ? KavelString(59442) : m_strButtonText);
}

void COneButtonDialog::showEvent(QShowEvent* event) {
    // Has to come before the base call, which fits the texts to the geometry set here. As it runs
    // at each showing, it also undoes the sizes an earlier fitting left behind, so growth does not
    // pile up.
    Prepare();
    CMessageBoxBase::showEvent(event);
}

// Returns true when the key is used up. It is asked from two places: eventFilter when the button
// has the focus, and keyPressEvent when the key reaches the box itself. Other keys go on to their
// usual handling, so the space bar still clicks the focused button.
bool COneButtonDialog::HandleKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;  // arrows move nothing in this box
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Escape ends the box here with the same result as Return, without passing through
            // reject().
            done(IDOK);
            return true;
        default:
            return false;
    }
}

bool COneButtonDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only presses on the button are caught. A key that HandleKey does not use, and other events,
    // go on to the base and then to the button.
    if (watched == m_button && event->type() == QEvent::KeyPress &&
        HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return CMessageBoxBase::eventFilter(watched, event);
}

void COneButtonDialog::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) CMessageBoxBase::keyPressEvent(event);
}

// Made without a parent, so CentreOnOwner places it over the main window, or over the screen when
// there is none.
CYesNoDialog::CYesNoDialog() : CMessageBoxBase(1536, nullptr) {
    m_message = MakeText("Message");
    m_ok = MakeButton("OkButton", IDOK);
    m_cancel = MakeButton("CancelButton", IDCANCEL);
    // Return presses OK as long as the focus is not on Cancel: a push button in a dialog is an
    // auto-default button and takes over while it has the focus.
    m_ok->setDefault(true);
}

// Sets the whole geometry anew at each showing, for a message of one line. Message and title
// members must be filled in before the box is shown.
void CYesNoDialog::Prepare() {
    ORVI_LOG(2, kLogPrefix, "CYesNoDialog::OnInitDialog()");
    // With a caption height of 24 the box is 157 high. CentreOnOwner comes next because it needs
    // this size.
    setFixedSize(458, CaptionHeight + 133);
    CentreOnOwner(this);
    // Room for one line. A longer message wraps inside the 300 pixels, and the base showEvent then
    // makes room for it, moving the separator and the buttons down if a whole line or more is
    // missing.
    m_message->setGeometry(86, 33, 300, 20);
    m_separator->setGeometry(0, 88, 458, 1);
    m_ok->setGeometry(262, 97, 86, 26);
    // Ends at 444, which leaves 14 pixels to the edge, and starts 10 pixels after OK. Both buttons
    // lie in the right half of the box, so texts too wide for them make them grow to the left;
    // when Cancel grows, OK moves along.
    m_cancel->setGeometry(358, 97, 86, 26);
    // The recording title wins over a title number, and the number 0 stands for none, which gives
    // the program's name.
    if (m_bRecordingTitle) {
        setWindowTitle(KavelString(2286));
    } else if (m_nTitleId != 0) {
        setWindowTitle(KavelString(m_nTitleId));
    } else {
        setWindowTitle(KavelString(57344));
    }
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    m_message->setText(m_strMessage);
}

void CYesNoDialog::showEvent(QShowEvent* event) {
    Prepare();
    CMessageBoxBase::showEvent(event);
}

// Yes ends the box with IDOK, not with a yes code of its own, No with IDNO and Cancel with
// IDCANCEL. Callers have to compare with these three values.
CYesNoCancelDialog::CYesNoCancelDialog(QWidget* parent) : CMessageBoxBase(1680, parent) {
    m_message = MakeText("Message");
    m_yes = MakeButton("YesButton", IDOK);
    m_no = MakeButton("NoButton", IDNO);
    m_cancel = MakeButton("CancelButton", IDCANCEL);
    m_yes->setDefault(true);
}

// The same frame as the two-button box, with a third button and a higher message label. The title
// is the program's name in all cases, so there is no title member to set for this box.
void CYesNoCancelDialog::Prepare() {
    ORVI_LOG(2, kLogPrefix, "CYesNoCancelDialog::OnInitDialog()");
    setFixedSize(458, CaptionHeight + 133);
    CentreOnOwner(this);
    // The label ends at 63 or at 53, above the separator at 88 in both cases, which leaves it some
    // room to grow before the lower controls have to move.
    m_message->setGeometry(86, m_bLowMessage ? 33 : 23, 300, 30);
    m_separator->setGeometry(0, 88, 458, 1);
    // The three buttons stand 96 pixels apart, 86 for the button and 10 for the gap. The centre of
    // this one, 208, is left of the middle at 229, so a text too wide for it makes FitButton widen
    // it to the right and move No and Cancel along; those two grow to the left.
    m_yes->setGeometry(166, 97, 86, 26);
    m_no->setGeometry(262, 97, 86, 26);
    m_cancel->setGeometry(358, 97, 86, 26);
    setWindowTitle(KavelString(57344));
    m_yes->setText(KavelString(59444));
    m_no->setText(KavelString(59446));
    m_cancel->setText(KavelString(59442));
    m_message->setText(m_strMessage);
}

void CYesNoCancelDialog::showEvent(QShowEvent* event) {
    // The layout has to be in place before the base call fits the texts, as in the other boxes.
    Prepare();
    CMessageBoxBase::showEvent(event);
}
