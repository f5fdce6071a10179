/*
 * Shows voice memos as a column of rows and turns clicks, keys and menu commands on them into
 * calls on a listener. Fill builds the rows from the service's texts. A row reports to the list by
 * its control id, which the list translates into the present index, since a delete shifts indexes
 * but leaves ids alone. The list handles selection and layout itself and hands playing, renaming,
 * deleting and closing to the listener, although DeleteRow also stops playback directly. Service
 * and listener can be null and are tested before use.
 */
#include "Note/VoicePlayList.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <string>

#include "Common/KavelDialog.h"
#include "VoiceMemoService/VoiceMemoService.h"

namespace {

constexpr int kVoiceTitleEditId = 50000;
const QColor kVoicePlayingTitle(21, 130, 192);
const QColor kVoiceRowLine(223, 223, 223);
// Row backgrounds: under the pointer, and selected or pressed.
constexpr const char* kVoiceHoverPicture = ":/kavel/PNG/1000.png";
constexpr const char* kVoiceSelectedPicture = ":/kavel/PNG/1001.png";

QString VoiceRowText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A title typed or pasted stays on one line.
QString VoiceOneLine(QString text) {
    // The pair goes first so that it becomes one space: "a\r\nb" gives "a b", where replacing the
    // single characters first would give two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

}  // namespace

// ---- CVoiceTitleEdit

CVoiceTitleEdit::CVoiceTitleEdit(QWidget* parent) : QLineEdit(parent) {}

// Return and Escape are accepted here because an ignored key climbs to the parent row, where the
// list's event filter would play the memo or close the dialog.
void CVoiceTitleEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit commitRequested();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelRequested();
        return;
    }
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        selectAll();
        end(true);
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CVoiceTitleEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the edit commits the title just as Return does. An edit that is already hidden stays
    // silent, since its rename has ended.
    if (isVisible()) emit commitRequested();
}

// ---- CVoicePlayListItem

CVoicePlayListItem::CVoicePlayListItem(CVoicePlayList* list, int controlId)
    : QAbstractButton(list),
      m_list(list),
      m_controlId(controlId),
      m_edit(new CVoiceTitleEdit(this)) {
    setObjectName(QStringLiteral("VoicePlayListItem%1").arg(controlId));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_edit->setObjectName(QStringLiteral("VoiceTitleEdit"));
    m_edit->setProperty("controlId", kVoiceTitleEditId);
    m_edit->setGeometry(26, 7, 370, 27);
    QFont font = UiLogFont;
    font.setPixelSize(23);
    m_edit->setFont(font);
    m_edit->setMaxLength(kTitleLimit);
    m_edit->setText(QStringLiteral("No Name"));
    m_edit->hide();
    connect(m_edit, &CVoiceTitleEdit::commitRequested, this, [this] { EndRename(true); });
    // Escape drops the typed title and then asks for the whole dialog to close. The rename ends
    // first, so a loss of focus during closing finds nothing left to commit.
    connect(m_edit, &CVoiceTitleEdit::cancelRequested, this, [this] {
        EndRename(false);
        if (m_list->GetListener() != nullptr) m_list->GetListener()->CloseDialog();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { m_list->OnRowClicked(m_controlId); });
}

void CVoicePlayListItem::SetTexts(const QString& title, const QString& info,
                                  const QString& duration) {
    m_title = title;
    m_info = info;
    m_duration = duration;
    update();
}

// Lengths count UTF-16 units. A title of exactly kTitleLimit is drawn whole, while one unit more
// is cut to the limit and gains the dots. The stored m_title is not shortened by this.
QString CVoicePlayListItem::DisplayTitle(const QString& title) {
    if (title.size() <= kTitleLimit) return title;
    return title.left(kTitleLimit) + QStringLiteral("...");
}

void CVoicePlayListItem::SetSelected(bool selected) {
    m_selected = selected;
    update();
}

void CVoicePlayListItem::SetPlaying(bool playing) {
    m_playing = playing;
    update();
}

// Builds a new menu on every call, owned by the row until the caller deletes it. The command
// number serves both as the text id and as the action's data, which contextMenuEvent reads back. A
// playing memo can be neither renamed nor deleted from here.
QMenu* CVoicePlayListItem::BuildContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("VoiceMemoContextMenu"));
    QAction* rename = menu->addAction(KavelString(kRenameCommand));
    rename->setData(kRenameCommand);
    QAction* remove = menu->addAction(KavelString(kDeleteCommand));
    remove->setData(kDeleteCommand);
    rename->setEnabled(!m_playing);
    remove->setEnabled(!m_playing);
    return menu;
}

void CVoicePlayListItem::RunCommand(int command) {
    if (command == kRenameCommand) {
        m_edit->setText(VoiceOneLine(m_title).left(kTitleLimit));
        // While this is set, paintEvent leaves out the title that would lie under the edit. The
        // edit is shown before it is given the focus, as a hidden widget cannot take it yet.
        m_editing = true;
        m_edit->show();
        m_edit->setFocus(Qt::OtherFocusReason);
        m_edit->selectAll();
        update();
    } else if (command == kDeleteCommand) {
        // DeleteRow destroys this very row, so nothing may touch a member after the call.
        if (m_list->ConfirmDelete()) m_list->DeleteRow(m_controlId);
    }
}

// Return, Escape and loss of focus all end here. Clearing m_editing before hide() matters: hiding
// takes the focus away, and a commit request caused by that returns at the first test, so one
// rename reaches the list once.
void CVoicePlayListItem::EndRename(bool commit) {
    if (!m_editing) return;
    m_editing = false;
    const QString text = VoiceOneLine(m_edit->text());
    m_edit->hide();
    update();
    // A list that is no longer visible, as when the dialog is closing, takes no new title.
    if (!commit || !m_list->isVisible()) return;
    // An empty edit keeps the old title, which is still passed on to RenameRow.
    if (!text.isEmpty()) m_title = text;
    m_list->RenameRow(m_controlId, m_title);
}

// The row is composed in an image and copied to the widget in one go. For the background a press
// wins over hover and hover over selection, so a selected row under the pointer shows the hover
// picture. If the picture cannot be loaded, the row stays white.
void CVoicePlayListItem::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    const char* background = nullptr;
    if (isEnabled() && m_pressed != 0)
        background = kVoiceSelectedPicture;
    else if (isEnabled() && m_hover)
        background = kVoiceHoverPicture;
    else if (m_selected)
        background = kVoiceSelectedPicture;
    if (background != nullptr) {
        const QImage picture(QString::fromLatin1(background));
        if (!picture.isNull()) painter.drawImage(QRect(0, 0, width() - 1, height() - 1), picture);
    }
    if (!m_editing) {
        QFont font = UiLogFont;
        font.setPixelSize(17);
        font.setBold(m_playing);
        painter.setFont(font);
        painter.setPen(m_playing ? kVoicePlayingTitle : QColor(Qt::black));
        painter.drawText(QRect(26, 8, 395, 38), Qt::AlignLeft | Qt::AlignTop,
                         DisplayTitle(m_title));
    }
    QFont small = UiLogFont;
    small.setPixelSize(14);
    small.setBold(false);
    painter.setFont(small);
    painter.setPen(Qt::black);
    painter.drawText(QRect(26, 36, 126, 56), Qt::AlignLeft | Qt::AlignTop, m_info);
    painter.drawText(QRect(358, 36, 395, 56), Qt::AlignLeft | Qt::AlignTop, m_duration);
    painter.setPen(kVoiceRowLine);
    painter.drawLine(0, height() - 1, width(), height() - 1);
    painter.end();
    QPainter(this).drawImage(0, 0, canvas);
}

void CVoicePlayListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_pressed = 2;
    QAbstractButton::mousePressEvent(event);
}

void CVoicePlayListItem::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base class runs, because that call emits clicked and its slots should
    // find the row released.
    if (event->button() == Qt::LeftButton) m_pressed = 0;
    QAbstractButton::mouseReleaseEvent(event);
}

// The first click of the pair has already selected the row. Consuming the left double click keeps
// it from Qt's default, which handles it as another press and would lead to a second clicked on
// release.
void CVoicePlayListItem::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_list->OnRowDoubleClicked(m_controlId);
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CVoicePlayListItem::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = BuildContextMenu();
    QAction* chosen = menu->exec(event->globalPos());
    // The number is read before the menu goes, since the menu owns the action. The menu goes
    // before the command runs, since a delete command destroys the row and with it any menu it
    // still owns.
    const int command = chosen != nullptr ? chosen->data().toInt() : 0;
    delete menu;
    if (command != 0) RunCommand(command);
}

void CVoicePlayListItem::enterEvent(QEnterEvent* event) {
    m_hover = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void CVoicePlayListItem::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- CVoicePlayList

CVoicePlayList::CVoicePlayList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VoicePlayList"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CVoicePlayList::~CVoicePlayList() = default;

// A confirm function, when set, answers in place of the message box.
bool CVoicePlayList::ConfirmDelete() {
    if (m_confirm) return m_confirm();
    CYesNoDialog box;
    box.m_nTitleId = 3407;
    box.SetMessage(KavelString(59505));
    return box.DoModal() == IDOK;
}

void CVoicePlayList::Fill(int count) {
    // An unchanged count returns at once, so Fill does not refresh the texts of existing rows. A
    // count below 1 leaves the old rows standing rather than emptying the list.
    if (count < 1 || count == RowCount() || m_service == nullptr) return;
    qDeleteAll(m_rows);
    m_rows.clear();
    m_nextRowId = kFirstRowId;
    m_nextRowRect = QRect(0, 0, CVoicePlayListItem::kWidth, CVoicePlayListItem::kHeight);
    for (int k = 0; k < count; ++k) {
        // Ids restart with each fill: row k gets kFirstRowId + k and lies at y = k * kHeight, so
        // the third row starts at 2 * kHeight.
        auto* row = new CVoicePlayListItem(this, m_nextRowId++);
        row->SetTexts(VoiceRowText(m_service->getVoiceTitleByIndex(k)),
                      VoiceRowText(m_service->getVoiceInfoByIndex(k)),
                      VoiceRowText(m_service->getVoiceDurationByIndex(k)));
        row->setGeometry(m_nextRowRect);
        row->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        m_nextRowRect.translate(0, CVoicePlayListItem::kHeight);
        m_rows.push_back(row);
    }
    resize(CVoicePlayListItem::kWidth, count * CVoicePlayListItem::kHeight);
}

// An index that matches no row clears the selection.
void CVoicePlayList::Select(int index) {
    for (int i = 0; i < RowCount(); ++i) m_rows[i]->SetSelected(i == index);
}

int CVoicePlayList::SelectedIndex() const {
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[i]->IsSelected()) return i;
    return -1;
}

CVoicePlayListItem* CVoicePlayList::Row(int index) const {
    return index >= 0 && index < RowCount() ? m_rows[index] : nullptr;
}

void CVoicePlayList::MarkPlaying(int index) {
    for (int i = 0; i < RowCount(); ++i) m_rows[i]->SetPlaying(i == index);
}

// An unknown id gives RowCount(), not -1, so callers must test for index < RowCount(). After the
// middle one of three rows is deleted, the last row keeps its id but is now found at index 1.
int CVoicePlayList::IndexOf(int controlId) const {
    for (int i = 0; i < RowCount(); ++i)
        if (m_rows[i]->ControlId() == controlId) return i;
    return RowCount();
}

void CVoicePlayList::DeleteRow(int controlId) {
    if (m_service != nullptr) {
        // The listener's tick stops before playback does, so no tick runs against a stopped
        // player. This happens even if the id then matches no row.
        if (m_listener != nullptr) m_listener->StopTick();
        m_service->playStop();
    }
    const int index = IndexOf(controlId);
    const bool matched = index < RowCount();
    if (matched) {
        CVoicePlayListItem* row = m_rows.takeAt(index);
        // The place is saved before the row is deleted, and the rows below move up from it. With
        // row 1 of four removed, old row 2 takes y = kHeight and old row 3 takes 2 * kHeight;
        // m_nextRowRect ends just below them.
        QRect next = row->geometry();
        delete row;
        for (int i = index; i < RowCount(); ++i) {
            m_rows[i]->setGeometry(next);
            next.translate(0, CVoicePlayListItem::kHeight);
        }
        m_nextRowRect = next;
    }
    const int height = RowCount() * CVoicePlayListItem::kHeight;
    resize(CVoicePlayListItem::kWidth, height);
    const QWidget* holder = parentWidget();
    // Once the rows no longer fill the holder, a scrolled list returns to the top so that they are
    // not left out of view.
    if (holder != nullptr && height < holder->height()) move(0, 0);
    // A delete by an id that matches no row removes no memo.
    if (matched && m_listener != nullptr) m_listener->DeleteVoiceAt(index);
}

void CVoicePlayList::RenameRow(int controlId, const QString& title) {
    const int index = IndexOf(controlId);
    if (index >= RowCount()) return;
    if (m_listener != nullptr) m_listener->RenameVoiceAt(index, title);
}

void CVoicePlayList::OnRowClicked(int controlId) {
    const int index = IndexOf(controlId);
    m_currentRow = index;
    Select(index);
    if (m_service != nullptr && m_listener != nullptr) m_listener->SetSelectedRow(index);
}

void CVoicePlayList::OnRowDoubleClicked(int controlId) {
    const int index = IndexOf(controlId);
    m_currentRow = index;
    Select(index);
    if (m_listener != nullptr && index < RowCount()) m_listener->PlayVoiceAt(index);
}

// Returns whether the key is used up. Return counts as used even with no selection. Up stops at
// row 0 and does nothing without a selection, while Down then picks row 0. The arrows leave
// m_currentRow alone; Return sets it.
bool CVoicePlayList::HandleKey(int key) {
    const int selected = SelectedIndex();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected != -1) {
                m_currentRow = selected;
                Select(selected);
                if (m_listener != nullptr) m_listener->PlayVoiceAt(selected);
            }
            return true;
        case Qt::Key_Escape:
            if (m_listener != nullptr) m_listener->CloseDialog();
            return true;
        case Qt::Key_Up:
            if (selected > 0 && selected <= RowCount() - 1) Select(selected - 1);
            return false;
        case Qt::Key_Down:
            if (selected == -1)
                Select(0);
            else if (selected < RowCount() - 1)
                Select(selected + 1);
            return false;
        default:
            return false;
    }
}

bool CVoicePlayList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The filter sees a row's key before the row does, so a Return or Escape handled here
        // never reaches the button.
        if (HandleKey(key->key())) return true;
        // The arrows move the selection only, not the focus.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CVoicePlayList::paintEvent(QPaintEvent*) {
    // WA_OpaquePaintEvent promises Qt that the whole area gets painted, so the fill must cover all
    // of rect() or old pixels remain.
    QPainter(this).fillRect(rect(), Qt::white);
}

// ---- CVoicePlayListWnd

CVoicePlayListWnd::CVoicePlayListWnd(QWidget* parent)
    : QWidget(parent), m_list(new CVoicePlayList(this)) {
    setObjectName(QStringLiteral("VoicePlayListWnd"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The list has no size until Fill gives it one from the number of rows. As a child it is
    // clipped to this window.
    m_list->setGeometry(0, 0, 0, 0);
    m_list->show();
}

void CVoicePlayListWnd::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}
