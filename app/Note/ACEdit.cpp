#include "Note/ACEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/SelectButton.h"
#include "Note/ACFind.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kEditLogPrefix = "[APP] ";
constexpr char16_t kRefused[] = u"\"*/:<>?\\|";

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

bool HasRefused(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return CACEdit::IsRefusedChar(c); });
}

bool IsNavigationKey(int key) {
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End ||
           key == Qt::Key_Home || key == Qt::Key_Up || key == Qt::Key_Down;
}

QString DropTrailingSlash(QString text) {
    if (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

}  // namespace

CACEdit::CACEdit(int ctrlId, QWidget* parent) : QLineEdit(parent), m_nCtrlId(ctrlId) {
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(1);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CACEdit::OnMouseHover);
    connect(this, &QLineEdit::textChanged, this, &CACEdit::OnChange);
}

CACEdit::~CACEdit() {
    m_Liste.hide();
    m_Liste.RemoveAll();
}

bool CACEdit::IsRefusedChar(QChar c) {
    return std::u16string_view(kRefused).find(c.unicode()) != std::u16string_view::npos;
}

QString CACEdit::RefusedCharMessage() {
    return KavelString(59460);
}

bool CACEdit::RefusesFileNameChars() const {
    return (m_nMode & (kModeFileSystem | kModeStartDirectory)) == 0;
}

void CACEdit::Init() {
    ORVI_LOG(2, kEditLogPrefix, "Init()");
    m_Liste.Init(this);
    m_Liste.SetPrefix(m_chPrefix);
    m_nKind = 1;
}

void CACEdit::SetPrefixChar(char16_t prefix) {
    m_chPrefix = prefix;
    m_Liste.SetPrefix(prefix);
}

void CACEdit::AddSearchString(const QString& text) {
    if (m_nKind == -1) return;
    m_Liste.AddSearchString(text);
}

void CACEdit::RemoveSearchAll() {
    if (m_nKind == -1) return;
    m_Liste.RemoveAll();
}

QString CACEdit::ComposedText() const {
    QString composed = text();
    if (!m_preedit.isEmpty())
        composed.insert(std::clamp(cursorPosition(), 0, static_cast<int>(composed.size())),
                        m_preedit);
    return composed;
}

void CACEdit::OnChange() {
    if (m_reverting) return;
    const QString composed = ComposedText();
    // A refused character that arrived without a key (a paste, a drop, a committed input) is
    // taken back like a typed one.
    if (RefusesFileNameChars() && HasRefused(composed)) {
        m_reverting = true;
        const int at = std::min(cursorPosition(), static_cast<int>(m_lastAccepted.size()));
        setText(m_lastAccepted);
        setCursorPosition(at);
        m_preedit.clear();
        m_reverting = false;
        ShowRefusedBox();
        return;
    }
    m_lastAccepted = text();
    if (m_nKind == -1) return;
    ORVI_LOG(2, kEditLogPrefix, "OnChange()");
    m_strText = composed;
    if (m_bSuppressMatch)
        m_bSuppressMatch = 0;
    else
        m_Liste.SetText(m_strText);
    if (!m_bBusy) {
        if (m_nMode & kModeStandard) {
            m_Liste.FilterAndShow(m_strText);
        } else if (m_nMode & kModeSeparated) {
            const int caret = cursorPosition();
            const auto units = Units(m_strText);
            const auto separators = Units(m_strSeparators);
            const int left =
                ACFind::FindSepLeftPos(units, separators, m_chPrefix, caret - 1, false);
            const int right = ACFind::FindSepRightPos(units, separators, caret);
            const QString word = m_strText.mid(left, std::max(right - left, 0));
            m_Liste.SetText(word);
            m_Liste.FilterAndShow(word);
        } else if (m_nMode & kModeStartDirectory) {
            if (!m_strText.isEmpty())
                m_Liste.FilterAndShow(m_strText);
            else
                m_Liste.hide();
        } else if (m_nMode & kModeFileSystem) {
            if (m_strText.size() > 2 && cursorPosition() == text().size()) {
                ReadDirectory(m_strText.left(m_strText.lastIndexOf(QLatin1Char('/')) + 1));
                m_Liste.FilterAndShow(m_strText);
            } else {
                m_Liste.hide();
            }
        }
    }
    if (m_pOwner != nullptr) m_pOwner->OnACEditUpdate(kUpdateTyped, m_nCtrlId);
}

void CACEdit::ReadDirectory(const QString& path) {
    ORVI_LOG(2, kEditLogPrefix, "ReadDirectory()");
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/'))) folder.append(QLatin1Char('/'));
    if (folder == m_lastDirectory && m_Liste.GetSearchListSize() > 0) return;
    m_lastDirectory = folder;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder.toStdString()), error);
    if (error || it == fs::directory_iterator()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RemoveSearchAll();
    int listed = 0;
    for (; it != fs::directory_iterator() && listed < kMaxListing; it.increment(error)) {
        if (error) break;
        const QString name = QString::fromStdString(it->path().filename().string());
        if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) continue;
        // A link counts as what it is, never as the folder it may point at.
        const bool directory = it->is_directory(error) && !it->is_symlink(error);
        if (directory && (m_nMode & kModeNoDirectories)) continue;
        if (!directory && (m_nMode & kModeNoFiles)) continue;
        QString entry = (m_nMode & kModeStartDirectory) ? name : folder + name;
        if (directory) entry.append(QLatin1Char('/'));
        m_Liste.AddSearchString(entry);
        ++listed;
    }
    QApplication::restoreOverrideCursor();
}

void CACEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!m_Liste.isHidden() && (key == Qt::Key_Escape || isReturn)) {
        m_Liste.hide();
        event->accept();
        return;
    }
    if (isReturn || key == Qt::Key_Escape) {
        if (isReturn)
            m_bCommit = 1;
        else
            m_strText.clear();
        if (QWidget* parent = parentWidget()) parent->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && key == Qt::Key_A) {
        selectAll();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && key == Qt::Key_Z) {
        undo();
        event->accept();
        return;
    }
    if (RefusesFileNameChars() && HasRefused(event->text())) {
        event->accept();
        ShowRefusedBox();
        return;
    }
    if (IsNavigationKey(key) && HandleKey(key)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool CACEdit::HandleKey(int key) {
    ORVI_LOG(2, kEditLogPrefix, "HandleKey()");
    if (!IsNavigationKey(key)) return false;
    m_bSuppressMatch = 1;
    if (m_Liste.isHidden()) {
        if ((m_nMode & kModeShowAllOnKey) && text().isEmpty()) {
            m_Liste.CopyList();
            return true;
        }
        return false;
    }
    if (m_nMode & (kModeStandard | kModeFileSystem)) {
        QString picked = m_Liste.MoveSelection(key);
        m_Liste.SelectItem();
        WritePick(picked);
        return true;
    }
    if (m_nMode & kModeSeparated) {
        ReplaceWord(m_Liste.MoveSelection(key));
        m_Liste.SelectItem();
        return true;
    }
    return false;
}

void CACEdit::WritePick(const QString& picked) {
    m_bBusy = 1;
    const QString written = (m_nMode & kModeFileSystem) ? DropTrailingSlash(picked) : picked;
    setText(written);
    setCursorPosition(static_cast<int>(written.size()));
    setModified(true);
    if (m_pOwner != nullptr) m_pOwner->OnACEditUpdate(kUpdatePicked, m_nCtrlId);
    m_bBusy = 0;
}

void CACEdit::ReplaceWord(const QString& picked) {
    m_bBusy = 1;
    const QString current = text();
    const int caret = cursorPosition();
    const auto units = Units(current);
    const auto separators = Units(m_strSeparators);
    const int left = ACFind::FindSepLeftPos(units, separators, m_chPrefix, caret - 1, true);
    const int right = std::max(ACFind::FindSepRightPos(units, separators, caret), left);
    setText(current.left(left) + picked + current.mid(right));
    const bool prefixed = m_chPrefix != 0 && left > 0 && current[left - 1] == QChar(m_chPrefix);
    const int start = prefixed ? left - 1 : left;
    setSelection(start, static_cast<int>(picked.size()) + (prefixed ? 1 : 0));
    setModified(true);
    if (m_pOwner != nullptr) m_pOwner->OnACEditUpdate(kUpdatePicked, m_nCtrlId);
    m_bBusy = 0;
}

void CACEdit::OnUpdateFromList(int wParam) {
    if (wParam != kUpdatePicked) return;
    m_bSuppressMatch = 1;
    if (m_Liste.isHidden()) {
        if ((m_nMode & kModeShowAllOnKey) && text().isEmpty()) m_Liste.CopyList();
        return;
    }
    if (m_nMode & (kModeStandard | kModeFileSystem))
        WritePick(m_Liste.GetString());
    else if (m_nMode & kModeSeparated)
        ReplaceWord(m_Liste.GetString());
}

void CACEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (RefusesFileNameChars() && HasRefused(event->commitString())) {
        // The composition ends without its commit; the box explains why.
        QInputMethodEvent none;
        QLineEdit::inputMethodEvent(&none);
        m_preedit.clear();
        event->accept();
        ShowRefusedBox();
        OnChange();
        return;
    }
    const QString before = m_preedit;
    m_preedit = event->preeditString();
    QLineEdit::inputMethodEvent(event);
    if (m_preedit != before && event->commitString().isEmpty()) OnChange();
}

void CACEdit::focusInEvent(QFocusEvent* event) {
    if (isReadOnly()) return;
    QLineEdit::focusInEvent(event);
}

void CACEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_Liste.hide();
    if (isReadOnly() || m_bModal) return;
    setReadOnly(true);
    const auto* button = qobject_cast<const CSelectButton*>(QApplication::focusWidget());
    if (m_bCommit || (button != nullptr && button->m_bKeepEditText))
        m_bCommit = 0;
    else
        m_strText.clear();
    if (m_pOwner != nullptr) m_pOwner->OnACEditInputEnded(this, &m_strText);
}

void CACEdit::ShowRefusedBox() {
    m_bModal = 1;
    COneButtonDialog box(window());
    box.m_strTitle = KavelString(57344);
    box.m_strMessage = RefusedCharMessage();
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
    m_bModal = 0;
    // The box gave the activation back to the edit's window; the input goes on there.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QRect CACEdit::CloseBoxRect() const {
    return QRect(width() - kCloseBoxSize, 0, kCloseBoxSize, kCloseBoxSize);
}

void CACEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bTracking) {
        m_bTracking = 1;
        m_hoverTimer.start();
    }
    QLineEdit::mouseMoveEvent(event);
}

void CACEdit::OnMouseHover() {
    const int typing = m_pOwner != nullptr ? m_pOwner->IsTagBeingTyped() : 0;
    if (!typing) m_bHover = 1;
    update();
}

void CACEdit::leaveEvent(QEvent* event) {
    m_hoverTimer.stop();
    m_bTracking = 0;
    m_bHover = 0;
    update();
    QLineEdit::leaveEvent(event);
}

void CACEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!m_bHover || !isReadOnly()) return;
    const auto picture = KavelPicture(kCloseBoxPicture);
    if (const QImage* image = picture->GetGdiplusBitmap()) {
        QPainter painter(this);
        painter.drawImage(CloseBoxRect().topLeft(), *image);
    }
}

void CACEdit::mousePressEvent(QMouseEvent* event) {
    if (isReadOnly() && m_bHover && CloseBoxRect().contains(event->position().toPoint()) &&
        m_pOwner != nullptr) {
        QPointer<CACEdit> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->m_pOwner) self->m_pOwner->OnACEditCloseBox(self);
            },
            Qt::QueuedConnection);
    }
    QLineEdit::mousePressEvent(event);
}

void CACEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pOwner != nullptr) {
        QPointer<CACEdit> self(this);
        const int id = m_nCtrlId;
        QMetaObject::invokeMethod(
            this,
            [self, id] {
                if (self && self->m_pOwner) self->m_pOwner->OnACEditCommand(id);
            },
            Qt::QueuedConnection);
    }
    QLineEdit::mouseReleaseEvent(event);
}
