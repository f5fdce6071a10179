#include "FileManager/FileSearchToolbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <string>

#include "Common/CommonUtil.h"
#include "Common/SelectButton.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManager/SearchMenu.h"
#include "FileSearch/FileSearch.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kSearchBoxLog = "[APP] ";

// Messages to the library pane.
constexpr int kStartSearch = 1105;
constexpr int kStopSearch = 1106;
constexpr int kReturnToView = 1357;

// FIND's pictures: the magnifier and the clear button; the Menu button's.
constexpr unsigned kFindNormal = 1502, kFindHover = 1503, kFindPressed = 1504;
constexpr unsigned kClearNormal = 1505, kClearHover = 1506, kClearPressed = 1507;
constexpr unsigned kMenuNormal = 1508, kMenuHover = 1509, kMenuPressed = 1510;
constexpr unsigned kFindDisabled = 1519, kMenuDisabled = 1521;

const QColor kBoxBack(250, 250, 250);
const QColor kFrameFocused(140, 181, 221);
const QColor kFrameNormal(160, 167, 173);

// The text with its leading white space dropped.
QString WithoutLeadingBlanks(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return text.mid(i);
}
}  // namespace

CFileSearchToolbar::CFileSearchToolbar(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(0, kSearchBoxLog, "CFileSearchToolbar()");
    setObjectName(QStringLiteral("FileSearchToolbar988"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);

    m_fontNormal = QApplication::font();
    m_fontNormal.setPixelSize(16);
    m_fontNormal.setItalic(false);
    m_fontItalic = m_fontNormal;
    m_fontItalic.setItalic(true);

    m_wndEdit = new QLineEdit(this);
    m_wndEdit->setObjectName(QStringLiteral("SearchEdit1366"));
    m_wndEdit->setMaxLength(kMaxLength);
    m_wndEdit->setFrame(false);
    m_wndEdit->setPlaceholderText(tr("Search"));
    m_wndEdit->setFont(m_fontItalic);
    m_wndEdit->setGeometry(5, 11, 127, 20);
    m_wndEdit->installEventFilter(this);

    m_btnFind = new CSelectButton(this);
    m_btnFind->Create(QString(), 0, QRect(0, 7, 15, 23), this, kFindId, 0);
    m_btnFind->setObjectName(QStringLiteral("SearchFind1367"));
    m_btnFind->installEventFilter(this);
    m_btnMenu = new CSelectButton(this);
    m_btnMenu->Create(QString(), 0, QRect(0, 7, 21, 23), this, kMenuId, 0);
    m_btnMenu->setObjectName(QStringLiteral("SearchMenu1464"));
    m_btnMenu->SetImages(kMenuNormal, kMenuPressed, kMenuHover, kMenuDisabled, 0);
    m_btnMenu->installEventFilter(this);
    SetFindImages(false);
    m_btnFind->SetImages(0, 0, 0, kFindDisabled, 0);
    connect(m_btnFind, &CSelectButton::commandIssued, this, [this] { OnFind(); });
    connect(m_btnMenu, &CSelectButton::commandIssued, this, [this] { OnMenu(); });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnDelay(); });
    connect(m_wndEdit, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { OnFocusChanged(old, now); });
    installEventFilter(this);
    LayoutControls();
}

CFileSearchToolbar::~CFileSearchToolbar() {
    ORVI_LOG(0, kSearchBoxLog, "~CFileSearchToolbar()");
    delete m_pSearchMenu.data();
}

ControlCore::FileSearch* CFileSearchToolbar::FileSearch() const {
    return m_search;
}

CSearchMenu* CFileSearchToolbar::SearchMenu() const {
    return m_pSearchMenu.data();
}

void CFileSearchToolbar::ClearText() {
    m_wndEdit->clear();
    m_bFocusLook = false;
    update();
}

void CFileSearchToolbar::SetFindImages(bool clear) {
    m_bFindClear = clear;
    if (clear)
        m_btnFind->SetImages(kClearNormal, kClearPressed, kClearHover, 0, 0);
    else
        m_btnFind->SetImages(kFindNormal, kFindPressed, kFindHover, 0, 0);
    m_btnFind->update();
}

// The change check: leading blanks dropped, a change compared without case, then the delay
// (a text) or the end of the search (no text).
void CFileSearchToolbar::OnTextChanged() {
    if (m_bChecking) return;
    const QString raw = m_wndEdit->text();
    QString text = WithoutLeadingBlanks(raw);
    if (text != raw) {
        // The edit keeps what is searched; the check runs again for the stripped text.
        m_bChecking = true;
        const int cursor = std::max(0, m_wndEdit->cursorPosition() - int(raw.size() - text.size()));
        m_wndEdit->setText(text);
        m_wndEdit->setCursorPosition(std::min(cursor, int(text.size())));
        m_bChecking = false;
    }
    m_wndEdit->setFont(text.isEmpty() && !m_wndEdit->hasFocus() ? m_fontItalic : m_fontNormal);
    if (text.compare(m_strText, Qt::CaseInsensitive) == 0) return;
    m_strText = text;
    SendToLibraryBar(kStopSearch, 0, 0);
    if (!text.isEmpty()) {
        m_timer->start();
        SetFindImages(true);
        return;
    }
    m_timer->stop();
    SendToLibraryBar(kStopSearch, 0, 1);
    SetFindImages(false);
    bool inTrash = false;
    if (ControlCore::FileSearch* search = FileSearch(); search != nullptr) {
        if (!search->isConstructed()) search->construct();
        std::string folder;
        bool favoritesOnly = false;
        search->getSearchFolder(folder, favoritesOnly);
        const QString scope = LibraryCoreQt::fromUtf8(folder);
        const QString trash = CLibraryTreeView::TrashFolder();
        inTrash = !scope.isEmpty() && (scope == trash || scope == trash + QLatin1Char('/'));
    }
    SendToLibraryBar(kReturnToView, inTrash ? 11 : 10, 0);
    // The stop above has joined the search thread: the keyword may change now.
    if (ControlCore::FileSearch* search = FileSearch(); search != nullptr)
        search->setKeyword(std::string());
    if (m_bFocusLook) m_wndEdit->setFocus();
}

void CFileSearchToolbar::OnFocusChanged(QWidget*, QWidget* now) {
    const bool inEdit = now == m_wndEdit;
    if (inEdit != m_bEditFocused) {
        m_bEditFocused = inEdit;
        if (inEdit)
            m_wndEdit->setFont(m_fontNormal);
        else if (m_wndEdit->text().isEmpty())
            m_wndEdit->setFont(m_fontItalic);
    }
    if (inEdit && !m_bFocusLook) {
        m_bFocusLook = true;
    } else if (!inEdit && now != nullptr && m_bFocusLook) {
        m_bFocusLook = false;
    }
    update();
}

void CFileSearchToolbar::OnDelay() {
    m_timer->stop();
    SendToLibraryBar(kStopSearch, 0, 0);
    const QString keyword = m_strText;
    SendToLibraryBar(kStartSearch, 0, reinterpret_cast<intptr_t>(&keyword));
}

void CFileSearchToolbar::OnFind() {
    if (m_wndEdit->text().isEmpty()) {
        if (parentWidget() != nullptr) parentWidget()->setFocus();
        return;
    }
    SendToLibraryBar(kStopSearch, 0, 0);
    m_wndEdit->clear();
    SetFindImages(false);
    m_wndEdit->setFocus();
}

void CFileSearchToolbar::OnMenu() {
    if (m_bMenuOpen) {
        // Closes an open pop-up (its list loses the focus).
        if (m_pSearchMenu != nullptr && m_pSearchMenu->isVisible()) m_pSearchMenu->close();
        if (parentWidget() != nullptr) parentWidget()->setFocus();
    } else {
        delete m_pSearchMenu.data();
        m_pSearchMenu = new CSearchMenu(FileSearch(), this);
        const QPoint topLeft = mapToGlobal(QPoint(0, 0));
        m_pSearchMenu->setGeometry(topLeft.x(), topLeft.y() + kMenuTop, std::max(1, width() - 15),
                                   m_pSearchMenu->MenuHeight());
        m_pSearchMenu->show();
    }
    m_bMenuOpen = !m_bMenuOpen;
}

bool CFileSearchToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape)
            return event->type() == QEvent::KeyPress;
        if (watched == m_wndEdit && key->key() == Qt::Key_H &&
            (key->modifiers() & Qt::ControlModifier) != 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CFileSearchToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBoxBack);
    const QRect frame(QPoint(0, 5), QPoint(width() - 1 - 15, 32));
    p.fillRect(frame, Qt::white);
    p.setPen(m_bEditFocused ? kFrameFocused : kFrameNormal);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
}

void CFileSearchToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CFileSearchToolbar::mousePressEvent(QMouseEvent* event) {
    setFocus();
    QWidget::mousePressEvent(event);
}

void CFileSearchToolbar::LayoutControls() {
    const int w = width();
    m_wndEdit->setGeometry(5, 11, std::max(0, w - 63), 20);
    m_btnFind->setGeometry(w - 53, 7, 15, 23);
    m_btnMenu->setGeometry(w - 37, 7, 21, 23);
}
