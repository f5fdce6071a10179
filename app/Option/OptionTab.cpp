/*
 * Runs the options dialog: it builds three pages, sizes itself to the widest and stores their
 * values on OK or Apply. Pages report edits with kOptionChanged, which enables Apply and sets
 * m_nChanged. OK and Apply first check the folder, then SaveOptions copies the page members into
 * the shared options, has the host move the library if the folder differs, and writes the options.
 * The event filter supplies the keyboard movement between the tab bar, the pages and the button
 * row.
 */
#include "Option/OptionTab.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "OperationJournal/LibraryMove.h"
#include "Option/OptionGeneral.h"
#include "Option/OptionHost.h"
#include "Option/OptionMessages.h"
#include "Option/OptionNote.h"
#include "Option/OptionSync.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] Option\\OptionTab ";
// These indexes have to match the order of the addTab calls in OnInitDialog.
constexpr int kSyncTab = 1;
constexpr int kNoteTab = 2;

int ButtonWidth(const QString& text) {
    // A text 70 wide gives 76 and so a button of 86; a text 100 wide gives 106.
    return std::max(86, QFontMetrics(KavelDialogFont(500)).horizontalAdvance(text) + 6);
}

}  // namespace

COptionTab::COptionTab(COptionHost* host, QWidget* parent)
    : CKavelDialog(337, parent), m_host(host) {
    ORVI_LOG(0, kLogPrefix, "COptionTab()");
    OnInitDialog();
}

COptionTab::~COptionTab() {
    ORVI_LOG(0, kLogPrefix, "~COptionTab()");
}

void COptionTab::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    setWindowTitle(KavelString(2271));
    const QFont font = KavelDialogFont(500);
    m_ok = new QPushButton(KavelString(59441), this);
    m_cancel = new QPushButton(KavelString(59442), this);
    m_apply = new QPushButton(KavelString(2272), this);
    for (QPushButton* button : {m_ok, m_cancel, m_apply}) {
        button->setFont(font);
        // Enter is handled in eventFilter for the focused button, so none of them should become
        // the default button by itself.
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
    connect(m_ok, &QPushButton::clicked, this, &COptionTab::OnBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, &COptionTab::OnBnClickedCancel);
    connect(m_apply, &QPushButton::clicked, this, &COptionTab::OnBnClickedApply);

    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->installEventFilter(this);
    // Each page gets this dialog as the target of its messages. The null parent is replaced by
    // addTab, since the tab widget takes the pages over.
    m_general = new COptionGeneral(this, m_host, nullptr);
    m_sync = new COptionSync(this, nullptr);
    m_note = new COptionNote(this, nullptr);
    m_tabs->addTab(m_general, KavelString(2024));
    m_tabs->addTab(m_sync, KavelString(151));
    m_tabs->addTab(m_note, KavelString(2025));
    m_separator = new QWidget(this);
    m_separator->setStyleSheet(QStringLiteral("background: #bcbcbc"));
    // The first page becomes current while the tabs are added, before ShowPage is connected, so
    // the line must be hidden by hand.
    m_separator->hide();

    const int w =
        std::max({m_general->MeasureWidth(), m_sync->MeasureWidth(), m_note->MeasureWidth()});
    const int d = w + 100;
    setFixedSize(d, 303);
    m_tabs->setGeometry(10, 10, w + 75, 245);
    m_separator->setGeometry(10, 160, w + 73, 1);
    const int okWidth = ButtonWidth(m_ok->text());
    const int cancelWidth = ButtonWidth(m_cancel->text());
    const int applyWidth = ButtonWidth(m_apply->text());
    // Placed from the right edge. With a dialog 500 wide and three buttons of 86, Apply starts at
    // 390, Cancel at 295 and OK at 200, which leaves gaps of 9 between them.
    m_apply->setGeometry(d - applyWidth - 24, 263, applyWidth, 26);
    m_ok->setGeometry(d - applyWidth - cancelWidth - okWidth - 42, 263, okWidth, 26);
    m_cancel->setGeometry(d - applyWidth - cancelWidth - 33, 263, cancelWidth, 26);
    m_general->Layout(w + 50);
    m_sync->Layout(w + 50);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { ShowPage(index); });
    m_tabs->setCurrentIndex(0);
    // Stays disabled until a page reports a change; OnBnClickedApply returns to this state after
    // saving.
    m_apply->setEnabled(false);
}

void COptionTab::ShowPage(int index) {
    m_separator->setVisible(index == kSyncTab);
    // Keeps the focus on the tabs after a switch, so the arrow keys go on moving between pages.
    m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
}

bool COptionTab::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        switch (message->message) {
            case kOptionChanged:
                ORVI_LOG(0, kLogPrefix, "OnenableApplyButton()");
                m_apply->setEnabled(true);
                // OK tests this flag to decide whether to save, so it must be set together with
                // the enabling of Apply.
                m_nChanged = 1;
                message->result = 0;
                return true;
            case kOptionFocus:
                // COptionSync sends 1 when Tab leaves its last enabled control. Other values lead
                // back to the tab bar.
                if (message->wParam == 1)
                    m_ok->setFocus(Qt::TabFocusReason);
                else
                    m_tabs->tabBar()->setFocus(Qt::OtherFocusReason);
                message->result = 0;
                return true;
            default:
                break;
        }
    }
    return CKavelDialog::event(event);
}

bool COptionTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return CKavelDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_tabs->tabBar()) {
        const int count = m_tabs->count();
        // The two arrow cases only make the ends meet: Right on the last page goes to the first,
        // Left on the first goes to the last. Moves in between are left to the tab bar by
        // returning false.
        if (key->key() == Qt::Key_Right && m_tabs->currentIndex() == kNoteTab) {
            m_tabs->setCurrentIndex(0);
            return true;
        }
        if (key->key() == Qt::Key_Left && m_tabs->currentIndex() == 0) {
            m_tabs->setCurrentIndex(count - 1);
            return true;
        }
        if (key->key() == Qt::Key_Tab) {
            // The page receives the focus as a whole and passes it on; COptionSync does so in
            // focusInEvent.
            m_tabs->currentWidget()->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    // The button row wraps too. While Apply is disabled, Cancel counts as its last button, so
    // Right from Cancel goes to OK and Left from OK goes to Cancel.
    if (key->key() == Qt::Key_Right &&
        (watched == m_apply || (watched == m_cancel && !m_apply->isEnabled()))) {
        m_ok->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Left && watched == m_ok) {
        (m_apply->isEnabled() ? m_apply : m_cancel)->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == m_ok) OnBnClickedOk();
        if (watched == m_cancel) OnBnClickedCancel();
        if (watched == m_apply) OnBnClickedApply();
        // The key is consumed only for the three buttons, so it cannot trigger the dialog's own
        // Enter handling after the action has run.
        return watched == m_ok || watched == m_cancel || watched == m_apply;
    }
    return CKavelDialog::eventFilter(watched, event);
}

void COptionTab::Box(int textId) {
    COneButtonDialog box(this);
    box.SetTitle(KavelString(57344));
    box.SetMessage(KavelString(textId));
    box.DoModal();
}

bool COptionTab::CheckFolder() {
    const QString folder = m_general->FolderEdit()->text();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return true;
    // The General page is brought to the front before the box opens, so the folder in question is
    // visible behind the message.
    m_tabs->setCurrentIndex(0);
    SendKavelMessage(m_general, kOptionShowFolder, 0, 0);
    Box(2018);
    return false;
}

void COptionTab::OnBnClickedOk() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedOk()");
    // The folder is checked even when no page has reported a change.
    if (!CheckFolder()) return;
    if (m_nChanged != 0 && !SaveOptions()) return;
    const CNoteOptions* options = NoteOptions();
    // The timer matters only with a service in use. This comes after SaveOptions, so a new period
    // and automatic sync setting are already in the options.
    if (options != nullptr && options->m_values.syncType != 0 && m_host != nullptr)
        m_host->RestartAutoSyncTimer();
    done(IDOK);
}

void COptionTab::OnBnClickedApply() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedApply()");
    if (!CheckFolder()) return;
    // On failure Apply stays enabled and m_nChanged keeps its value, so the user can correct the
    // folder and try again.
    if (!SaveOptions()) return;
    m_apply->setEnabled(false);
    m_nChanged = 0;
    // Apply has just been disabled and can no longer hold the focus.
    m_ok->setFocus(Qt::OtherFocusReason);
}

void COptionTab::OnBnClickedCancel() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedCancel()");
    const CNoteOptions* options = NoteOptions();
    // A change of service made on the Sync page has already taken effect and Cancel does not undo
    // it, so the timer is restarted here as well.
    if (options != nullptr && options->m_values.syncType != 0 && m_host != nullptr)
        m_host->RestartAutoSyncTimer();
    done(IDCANCEL);
}

bool COptionTab::SaveOptions() {
    ORVI_LOG(0, kLogPrefix, "SaveOptions()");
    CNoteOptions* options = NoteOptions();
    if (options == nullptr) return false;
    CNoteOptions::Values& v = options->m_values;
    v.autoSyncPeriod = m_sync->m_nInterval;
    v.syncNotification = m_sync->m_bNotify;
    v.autoSync = m_sync->m_bAutoSync;
    v.insertedImageSize = m_note->m_nImageSize;
    v.appAutoStartup = m_general->m_bAutoStart;
    v.autoCheckForUpdate = m_general->m_bUpdateCheck;
    const QString to = m_general->GetFolderPath();
    // A copy, so it still names the old folder whatever the move does to the options.
    const QString from = v.localFolderPath;
    // Without a host the folder is left alone and the other settings are still saved.
    if (to != from && m_host != nullptr) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto result = static_cast<FileOps::LibraryMoveResult>(m_host->MoveLibrary(from, to));
        // The wait cursor is taken off before the switch, so the message boxes below appear with
        // the normal one.
        QApplication::restoreOverrideCursor();
        switch (result) {
            case FileOps::LibraryMoveResult::Moved:
            case FileOps::LibraryMoveResult::SameFolder:
                break;
            // The one refusal that still reaches Save; the others show their message and return
            // false, which keeps the dialog open.
            case FileOps::LibraryMoveResult::Nested:
                // The other settings are kept; the data folder stays.
                Box(2023);
                SendKavelMessage(m_general, kOptionShowFolder, 0, 0);
                break;
            case FileOps::LibraryMoveResult::NameTooLong:
                Box(116);
                return false;
            case FileOps::LibraryMoveResult::OwnFolder:
                Box(59674);
                return false;
            case FileOps::LibraryMoveResult::NotAFolder:
                Box(2018);
                return false;
            case FileOps::LibraryMoveResult::Clash:
                Box(59675);
                return false;
            case FileOps::LibraryMoveResult::Failed:
                Box(59676);
                return false;
        }
    }
    options->Save();
    return true;
}
