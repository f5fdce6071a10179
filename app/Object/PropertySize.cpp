/*
 * Shows the selected object's width and height in centimetres and sets a new size when a box loses
 * the focus. RefreshObjectSize reads the page and object sizes and keeps both the page units and
 * the shown centimetres; CheckEntry compares a typed value with those and either applies it or
 * puts the old values back. Two flags hold CheckEntry off, one while a limit message is up and one
 * once Escape is closing the window. The object is never resized while the user is still typing,
 * since typing merely trims the text.
 */
#include "Object/PropertySize.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <algorithm>

#include "Common/KavelDialog.h"
#include "Object/ObjectStaticEx.h"
#include "Object/PropertyMain.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kSizeLog = "[APP] ";

using PropertyPaneValues::FormatCm;
using PropertyPaneValues::ReadDecimal;

// The leading run of digits and points.
QString SizeLeadingNumber(const QString& text) {
    // "12a5" gives "12" and "12,5" gives "12"; a leading sign or blank gives an empty text.
    // Several points pass, so "1.2.3" is kept whole and ReadDecimal later stops at the second
    // point.
    int n = 0;
    while (n < text.size() && (text[n] == QLatin1Char('.') ||
                               (text[n] >= QLatin1Char('0') && text[n] <= QLatin1Char('9'))))
        ++n;
    return text.left(n);
}

QLineEdit* MakeSizeBox(QWidget* parent, int id, QRect rect) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("SizeBox%1").arg(id));
    box->setFont(KavelDialogFont(400));
    box->setGeometry(rect);
    box->show();
    return box;
}

}  // namespace

CObjectPropertySize::CObjectPropertySize(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertySize::~CObjectPropertySize() {
    // The boxes are child widgets that Qt deletes after this destructor; without the filter, a
    // focus loss during teardown cannot start a size check.
    if (m_width) m_width->removeEventFilter(this);
    if (m_height) m_height->removeEventFilter(this);
}

// A source given here takes precedence over the object manager; an empty function brings the
// manager back. The boxes change at the next RefreshObjectSize.
void CObjectPropertySize::SetPageSizeSource(std::function<QSizeF()> source) {
    m_pageSize = std::move(source);
}

QSizeF CObjectPropertySize::PageSize() const {
    if (m_pageSize) return m_pageSize();
    const ControlCore::ObjectManager* objects = Owner() ? Owner()->objectManager() : nullptr;
    // A default QSizeF is -1 by -1, which ScalesForPage reports as unusable, so the boxes end up
    // disabled and empty.
    if (!objects) return {};
    return QSizeF(objects->getNoteWidth(), objects->getNoteHeight());
}

void CObjectPropertySize::OnInitialUpdate() {
    const struct {
        int id;
        QRect rect;
        int text;
    } labels[4] = {{kWidthLabelId, QRect(QPoint(20, 27), QPoint(79, 51)), 59484},
                   {kWidthUnitId, QRect(QPoint(208, 27), QPoint(257, 51)), 59487},
                   {kHeightLabelId, QRect(QPoint(20, 67), QPoint(79, 91)), 59485},
                   {kHeightUnitId, QRect(QPoint(208, 67), QPoint(257, 91)), 59487}};
    for (int i = 0; i < 4; ++i)
        m_labels[i] = AddLabel(labels[i].id, labels[i].rect, labels[i].text);

    m_width = MakeSizeBox(this, kWidthBoxId, QRect(97, 27, 106, 25));
    m_height = MakeSizeBox(this, kHeightBoxId, QRect(97, 67, 106, 25));
    m_width->installEventFilter(this);
    m_height->installEventFilter(this);
    // textEdited is emitted for the user's edits and not for setText, so rewriting a box from code
    // does not come back into OnTextChanged.
    connect(m_width, &QLineEdit::textEdited, this,
            [this] { OnTextChanged(m_width, "OnEnChangeWidth("); });
    connect(m_height, &QLineEdit::textEdited, this,
            [this] { OnTextChanged(m_height, "OnEnChangeHeight("); });

    m_keep = new QCheckBox(KavelString(59488), this);
    m_keep->setObjectName(QStringLiteral("Check%1").arg(kKeepRatioId));
    m_keep->setFont(ButtonFont());
    m_keep->setAutoFillBackground(true);
    QPalette palette = m_keep->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_keep->setPalette(palette);
    m_keep->setGeometry(20, 119, 220, 19);
    m_keep->show();
    connect(m_keep, &QCheckBox::clicked, this, [this] {
        // The member decides, not the widget: it is flipped and the check mark is then set from
        // it, so the two cannot drift apart.
        m_keepRatio = !m_keepRatio;
        m_keep->setChecked(m_keepRatio);
        if (Owner()) Owner()->setSizeKeepRatioCheck(m_keepRatio);
    });

    m_keepRatio = Owner() && Owner()->getSizeKeepRatioCheck();
    m_keep->setChecked(m_keepRatio);
    // Comes last because it fills the boxes, which have to exist by then.
    RefreshObjectSize();
}

// Locking forces the ratio on and greys the check box. Unlocking makes the box clickable again but
// leaves the ratio on. It may be called before the check box exists.
void CObjectPropertySize::SetKeepRatioLocked(bool locked) {
    m_keepRatioLocked = locked;
    if (!locked) {
        if (m_keep) m_keep->setEnabled(true);
        return;
    }
    m_keepRatio = true;
    if (!m_keep) return;
    m_keep->setChecked(true);
    m_keep->setEnabled(false);
}

void CObjectPropertySize::RefreshObjectSize() {
    if (!m_width || !m_height) return;
    const QSizeF page = PageSize();
    // The scales are worked out anew at each refresh because the page size may have changed. An
    // object half as wide as the page shows as 10.50, since the full width counts as 21.00 cm.
    m_scales = PropertyPaneValues::ScalesForPage(page.width(), page.height());
    m_width->setEnabled(m_scales.usable);
    m_height->setEnabled(m_scales.usable);
    if (!m_scales.usable) {
        m_width->clear();
        m_height->clear();
        return;
    }
    m_objectWidth = Owner() ? Owner()->getObjectWidth() : -1.0f;
    m_objectHeight = Owner() ? Owner()->getObjectHeight() : -1.0f;
    m_shownWidth = PropertyPaneValues::ShownCm(m_objectWidth, m_scales.width);
    m_shownHeight = PropertyPaneValues::ShownCm(m_objectHeight, m_scales.height);
    RewriteBoxes();
}

// Uses the stored centimetres, not the boxes' text, so calling it discards whatever was typed.
void CObjectPropertySize::RewriteBoxes() {
    if (!m_scales.usable) return;
    m_width->setText(FormatCm(m_shownWidth));
    m_height->setText(FormatCm(m_shownHeight));
}

void CObjectPropertySize::OnTextChanged(QLineEdit* box, const char* handler) {
    if (!m_initialised) return;
    const QString before = box->text();
    const QString cut = SizeLeadingNumber(before);
    // Leaving clean text alone keeps the caret and the undo history, which setText would reset.
    if (cut == before) return;
    ORVI_LOG(0, kSizeLog, "%sSetWindowText =%s)", handler, before.toUtf8().constData());
    const int caret = box->cursorPosition();
    box->setText(cut);
    // setText moves the caret to the end, so it is put back, at most at the end of the shorter
    // text. Typing x into "12" after the 1 gives "1x2" with the caret at 2; the cut leaves "1" and
    // the caret at 1.
    box->setCursorPosition(std::min(caret, static_cast<int>(cut.size())));
}

void CObjectPropertySize::OnWidthLeft() {
    CheckEntry(true);
}

void CObjectPropertySize::OnHeightLeft() {
    CheckEntry(false);
}

// Works for either box: widthTyped picks which dimension counts as typed and which as the other,
// and the same choice maps the outcome back.
void CObjectPropertySize::CheckEntry(bool widthTyped) {
    using PropertyPaneValues::SizeOutcome;
    // The message box takes the focus from the edit box, which would start a second check inside
    // the first; after Escape the entry is to be dropped, not applied.
    if (m_closing || m_message) return;
    if (!m_initialised) {
        RewriteBoxes();
        return;
    }
    if (!m_scales.usable) return;
    QLineEdit* typedBox = widthTyped ? m_width : m_height;
    QLineEdit* otherBox = widthTyped ? m_height : m_width;
    PropertyPaneValues::SizeEntry entry;
    entry.typed = ReadDecimal(typedBox->text());
    entry.other = ReadDecimal(otherBox->text());
    // The last shown value lets the check recognise a box that was left without a change, so that
    // merely passing through it does not resize the object to its rounded figure.
    entry.shownTyped = widthTyped ? m_shownWidth : m_shownHeight;
    entry.objectTyped = widthTyped ? m_objectWidth : m_objectHeight;
    entry.objectOther = widthTyped ? m_objectHeight : m_objectWidth;
    entry.scaleTyped = widthTyped ? m_scales.width : m_scales.height;
    entry.scaleOther = widthTyped ? m_scales.height : m_scales.width;
    entry.limitTyped =
        widthTyped ? PropertyPaneValues::kMaxWidthCm : PropertyPaneValues::kMaxHeightCm;
    entry.limitOther =
        widthTyped ? PropertyPaneValues::kMaxHeightCm : PropertyPaneValues::kMaxWidthCm;
    entry.keepRatio = m_keepRatio;
    const SizeOutcome outcome = PropertyPaneValues::CheckSizeEntry(entry);

    // The pane's own sizes are updated before the owner is called, so they already hold the new
    // values if that call leads back here.
    if (outcome.kind == SizeOutcome::kApply) {
        (widthTyped ? m_objectWidth : m_objectHeight) = outcome.objectTyped;
        (widthTyped ? m_objectHeight : m_objectWidth) = outcome.objectOther;
        (widthTyped ? m_shownWidth : m_shownHeight) = outcome.shownTyped;
        (widthTyped ? m_shownHeight : m_shownWidth) = outcome.shownOther;
        if (Owner())
            Owner()->setObjectRect(static_cast<float>(m_objectWidth),
                                   static_cast<float>(m_objectHeight));
        RewriteBoxes();
        return;
    }
    // With the ratio kept, a 10 by 30 cm object given a width of 15 would become 45 tall: the
    // width is within 21, but the height passes 37, so the message names the height although the
    // width was typed.
    if (outcome.kind == SizeOutcome::kTypedLimit)
        ShowLimit(widthTyped ? kMaxWidthText : kMaxHeightText, widthTyped ? "21" : "37");
    else if (outcome.kind == SizeOutcome::kDerivedLimit)
        ShowLimit(widthTyped ? kMaxHeightText : kMaxWidthText, widthTyped ? "37" : "21");
    // Rejected or unchanged: the shown values come back, the left box's text selected.
    RewriteBoxes();
    typedBox->selectAll();
    // Cleared last, so focus changes caused by the message box and by reactivating the window are
    // still ignored.
    m_message = false;
}

void CObjectPropertySize::ShowLimit(int textId, const char* limit) {
    // Set before the modal box opens; CheckEntry clears it once the boxes are rewritten.
    m_message = true;
    COneButtonDialog box(window());
    box.SetMessage(KavelString(textId).replace(QStringLiteral("%s"), QLatin1String(limit)));
    box.DoModal();
    if (Owner()) Owner()->activateWindow();
}

bool CObjectPropertySize::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == m_width || watched == m_height)) {
        // Opening a popup such as the edit box's context menu also takes the focus, but the user
        // has not left the box then. The event still goes on to the base class and the box.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            CheckEntry(watched == m_width);
    }
    return CObjectPropertyPane::eventFilter(watched, event);
}

bool CObjectPropertySize::FocusFromTab() {
    if (!m_width) return false;
    m_width->setFocus(Qt::TabFocusReason);
    return true;
}

bool CObjectPropertySize::PreTranslateKey(QKeyEvent* event) {
    // The base class sees the key first, and what it handles does not reach the cases below.
    if (CObjectPropertyPane::PreTranslateKey(event)) return true;
    switch (event->key()) {
        case Qt::Key_Tab:
            if (event->modifiers() & Qt::ShiftModifier) return false;
            // Tab runs from width to height, check box and close button. A disabled check box is
            // skipped, so Tab from the height then goes straight to the close button. Shift+Tab is
            // left to Qt.
            if (m_height && m_height->hasFocus() && m_keep && m_keep->isEnabled()) {
                m_keep->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (Owner() && ((m_keep && m_keep->hasFocus()) || (m_height && m_height->hasFocus()))) {
                Owner()->focusCloseButton();
                return true;
            }
            focusNextPrevChild(true);
            return true;
        case Qt::Key_Escape:
            // Set before reject, because closing takes the focus from a box and would otherwise
            // apply a half-typed size.
            m_closing = true;
            if (Owner()) Owner()->reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            if (m_initialised && m_width && m_height) {
                const double w = ReadDecimal(m_width->text());
                const double h = ReadDecimal(m_height->text());
                // The negated test also catches NaN, and an empty box reads 0, so it counts as out
                // of range. A height of 37.2 is out too, although the page is shown as 37.33 tall.
                const bool widthOut = !(w > 0) || w > PropertyPaneValues::kMaxWidthCm;
                const bool heightOut = !(h > 0) || h > PropertyPaneValues::kMaxHeightCm;
                if ((widthOut || heightOut) && Owner()) {
                    // Moving the focus makes an edited box run CheckEntry, which shows the limit
                    // or restores the old values while the window stays open.
                    Owner()->focusCloseButton();
                    return true;
                }
            }
            // m_closing stays false here, unlike for Escape, so a focus loss during closing can
            // still apply the typed size.
            if (Owner()) Owner()->reject();
            return true;
        }
        default:
            return false;
    }
}
