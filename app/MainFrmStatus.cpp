// The main frame's status bar: the text pane, the progress pane and the filler, the texts of the
// long operations driven by the status machine, open, save and search progress, summaries of the
// library's selection, and the tag and zoom bars laid over the bar.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "MainFrm.h"
#include "StatusSummary.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Starting widths; later texts and progress steps set others.
constexpr int kTextPaneWidth = 400;
constexpr int kProgressPaneWidth = 144;

// QProgressBar ignores a value outside its range, so an unclamped 120 would leave the bar where it
// stood instead of filling it.
int ClampPercent(int percent) {
    return std::clamp(percent, 0, 100);
}

}  // namespace

// Returns the box while it is still open. The frame is its parent, yet the box deletes itself on
// closing, so a caller that keeps the pointer needs one that notices the deletion, as m_failureBox
// is tested with isNull().
QDialog* CMainFrame::OpenNoticeBox(const QString& title, const QString& message, const QString& sub,
                                   const QString& button) {
    // No nested event loop: the caller's handler ends first, and an event posted meanwhile runs
    // after it.
    auto* box = new COneButtonDialog(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->m_nIconStyle = 1;
    box->SetTitle(title);
    box->SetMessage(message);
    box->m_strSubMessage = sub;
    box->m_strButtonText = button;
    // open() makes the box modal to its window and returns at once, unlike exec().
    box->open();
    return box;
}

// Builds the three panes in display order: text, progress, filler. It has to run before the other
// status methods, which use m_statusText and m_progress without a null test.
void CMainFrame::CreateStatusBar() {
    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    QFont font = QApplication::font();
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    status->setFont(font);

    m_statusText = new QLabel(status);
    m_statusText->setObjectName(QStringLiteral("StatusPane0"));
    m_statusText->setFixedWidth(kTextPaneWidth);
    status->addWidget(m_statusText);

    m_progress = new QProgressBar(status);
    m_progress->setObjectName(QStringLiteral("StatusPane1"));
    m_progress->setFixedWidth(kProgressPaneWidth);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    // Leaves the bar with no progress at all, below its minimum, which the later tests for a value
    // above 0 treat like an unstarted bar.
    m_progress->reset();
    m_progress->setEnabled(false);
    status->addWidget(m_progress);

    m_statusFiller = new QLabel(status);
    m_statusFiller->setObjectName(QStringLiteral("StatusPane2"));
    // The stretch factor lets the filler take the width the two fixed panes leave.
    status->addWidget(m_statusFiller, 1);
    // Registered under its key so that GetKeyedWindow can find it for relayed messages.
    SetKeyedWindow(kStatusBarKey, status);
}

QStatusBar* CMainFrame::GetStatusBar() {
    return statusBar();
}

// Pane numbers outside 0 to 2 give null, and SetStatusPaneWidth relies on that to ignore them.
QWidget* CMainFrame::GetStatusPane(int pane) const {
    switch (pane) {
        case 0:
            return m_statusText;
        case 1:
            return m_progress;
        case 2:
            return m_statusFiller;
        default:
            return nullptr;
    }
}

QString CMainFrame::GetStatusPaneText(int pane) const {
    if (pane == 0) return m_statusText->text();
    if (pane == 2) return m_statusFiller->text();
    // The progress pane shows no text, so it reads as empty, like an unknown pane.
    return QString();
}

void CMainFrame::SetStatusPaneWidth(int pane, int width) {
    // A fixed width sets minimum and maximum together, so the layout will not stretch the pane.
    // Negative widths become 0.
    if (QWidget* widget = GetStatusPane(pane)) widget->setFixedWidth(std::max(width, 0));
}

int CMainFrame::StatusTextWidth(const QString& text) const {
    // Measured with the font set on the bar, with no margin added.
    return QFontMetrics(statusBar()->font()).horizontalAdvance(text);
}

// Keeps the flag and the widget in step; the flag is what SetStatusText checks before it writes
// beside a running bar. Disabling also resets the bar, so its value has to be read before this
// call.
void CMainFrame::EnableStatusProgress(bool enable) {
    m_progressEnabled = enable;
    m_progress->setEnabled(enable);
    if (enable) {
        m_progress->setRange(0, 100);
    } else {
        m_progress->reset();
    }
}

// The guarded way to write a pane, for texts that must give way to a running operation: it does
// nothing unless the status machine is idle. Texts of the operations themselves go through
// StatusMeasureAndSet.
void CMainFrame::SetStatusText(const QString& text, int pane) {
    if (m_status.State() != CStatusMachine::kIdle) return;
    // A pane followed by a running progress bar keeps its text.
    if (pane + 1 == 1 && m_progressEnabled) return;
    // The progress pane and unknown numbers have no label, so their text is dropped.
    QLabel* label = pane == 0 ? m_statusText : pane == 2 ? m_statusFiller : nullptr;
    if (label == nullptr) return;
    // The pane is fitted to the text; an empty text clears the label but keeps the width.
    if (!text.isEmpty()) SetStatusPaneWidth(pane, StatusTextWidth(text));
    label->setText(text);
}

// Writes the text pane without the guards of SetStatusText, so it works while the machine is busy
// or the progress bar is on.
void CMainFrame::StatusMeasureAndSet(const QString& text) {
    if (!text.isEmpty()) SetStatusPaneWidth(0, StatusTextWidth(text));
    m_statusText->setText(text);
}

void CMainFrame::ShowStatusProgress(bool show, int percent) {
    if (show) {
        // Zero marks the start of a run and sets the pane's width too; later percentages move the
        // bar and leave the width alone.
        if (percent != 0) {
            EnableStatusProgress(true);
            m_progress->setValue(ClampPercent(percent));
        } else {
            SetStatusPaneWidth(1, 120);
            EnableStatusProgress(true);
            m_progress->setValue(0);
        }
        return;
    }
    SetStatusText(QString(), 0);
    SetStatusPaneWidth(1, 10);
    EnableStatusProgress(false);
    if (QWidget* tagBar = m_tagBar.data()) tagBar->show();
}

// The kind and the counts decide the text. An invalid combination opens a notice and leaves the
// pane as it was. A valid one still passes the guards of SetStatusText, so it is dropped while an
// operation is running.
void CMainFrame::ShowStatusSummary(const QString&, int countN, int countM, int kind) {
    bool valid = true;
    const QString text = StatusSummaryText(kind, countN, countM, &valid);
    if (!valid) {
        OpenNoticeBox(QStringLiteral("Kavel"), tr("An invalid value was passed."), QString(),
                      QString());
        return;
    }
    SetStatusText(text, 0);
}

// Gives the text for a state, empty for states without one. The counts come from the import/export
// window, which may be absent, so each use has a fallback.
QString CMainFrame::StatusStateText(int state) const {
    auto* counts = dynamic_cast<IImportExport*>(m_importExport.data());
    switch (state) {
        case CStatusMachine::kSyncConnected:
            return NoteOptions() != nullptr && NoteOptions()->m_values.signInStatus
                       ? tr("Synchronisation in progress")
                       : QString();
        case CStatusMachine::kSyncFinished:
        case CStatusMachine::kSyncReplayed:
            return tr("Synchronisation completed");
        case CStatusMachine::kSyncFailed:
            return tr("Synchronisation failed");
        case CStatusMachine::kImporting: {
            const QString importing = tr("Importing");
            // Numbers appear just for a run whose total is known and is not 1: file 2 of 5 reads
            // "Importing(2/5)".
            if (counts == nullptr || counts->GetTotalFiles() == 1) return importing;
            return QStringLiteral("%1(%2/%3)")
                .arg(importing)
                .arg(counts->GetCurrentFile())
                .arg(counts->GetTotalFiles());
        }
        case CStatusMachine::kImported: {
            // Without the window one item is assumed, giving "Imported". A count of 0 takes the
            // other form, "0 items imported."
            const int imported = counts != nullptr ? counts->GetImportedFiles() : 1;
            return imported == 1 ? tr("Imported") : tr("%1 items imported.").arg(imported);
        }
        case CStatusMachine::kExporting:
            return tr("Exporting");
        case CStatusMachine::kExported:
            return tr("Exported");
        case CStatusMachine::kUnlocking:
            return tr("Unlocking note...");
        case CStatusMachine::kUnlocked:
            return tr("Unlocked");
        case CStatusMachine::kLocking:
            return tr("Locking note...");
        case CStatusMachine::kLocked:
            return tr("Locked");
        default:
            return QString();
    }
}

// Picks the message by class: 1 and 3 for a missing connection, 4 and 5 for the usage limit, 6 to
// 9 for a run the server failed. Any other class opens no box. As the box deletes itself on
// closing, a failure after that can open a new one.
void CMainFrame::ShowSyncFailureBox(int failureClass) {
    // One failure box at a time: a burst of failures does not stack a window for each.
    if (!m_failureBox.isNull()) return;
    const QString title = tr("Network Error");
    const QString close = tr("Close");
    if (failureClass == 1 || failureClass == 3) {
        m_failureBox =
            OpenNoticeBox(title, tr("No network connection. Connect to network and try again."),
                          tr("Failed to set up the sync server."), close);
    } else if (failureClass == 4 || failureClass == 5) {
        m_failureBox = OpenNoticeBox(
            title, tr("This account has reached the monthly usage limit."),
            tr("Get the most out of Evernote by upgrading to a Premium account."), close);
    } else if (failureClass >= 6 && failureClass <= 9) {
        // The network works but the sync server failed the run: what it did, never "no
        // network".
        const char* texts[] = {
            QT_TR_NOOP("The connection to the sync server broke off during the sync."),
            QT_TR_NOOP("The sync server did not answer in time."),
            QT_TR_NOOP("The sync server reported an error."),
            QT_TR_NOOP("The sync server sent an answer that could not be read."),
        };
        // Class 6 takes the first text and class 9 the fourth; the range test above keeps the
        // index inside the array. The texts are just marked for translation there and translated
        // here.
        m_failureBox = OpenNoticeBox(tr("Sync"), tr(texts[failureClass - 6]),
                                     tr("The sync did not end. Try again later."), close);
    }
}

// Works in two halves. The first reacts to the raw event and concerns syncs; the second feeds the
// event to the status machine and shows the state that comes back, which also covers import,
// export, lock and unlock.
void CMainFrame::OnSyncNotice(int event, int argument) {
    // The sync's own side: the toolbar's animation, the running flag, the timers and the title.
    CNoteOptions* options = NoteOptions();
    if (event == CStatusMachine::kSyncStarted) {
        m_syncAnimationFrame = 1;
        StartTimer(kSyncAnimationTimer, 90);
    } else if (event == CStatusMachine::kSyncFinished || event == CStatusMachine::kSyncFailed ||
               event == CStatusMachine::kSyncStopped) {
        // All three ways a sync can end stop the animation, put the toolbar back to frame 0 and
        // clear the running flag. A finished sync alone restarts the automatic one and leaves 100
        // in the title with a timer of 2000; the others pass -1 at once.
        KillTimer(kSyncAnimationTimer);
        if (auto* toolbar = dynamic_cast<IMainToolBar*>(m_toolBarPane.data()))
            toolbar->SetSyncFrame(0);
        if (options != nullptr) options->m_syncRunning = false;
        if (event == CStatusMachine::kSyncFinished) {
            RestartAutoSyncTimer();
            ShowSyncTitle(100);
            StartTimer(kTitleTimer, 2000);
        } else {
            ShowSyncTitle(-1);
        }
    }

    // The state and what it shows. The state is kept before any box shows, and the boxes do not
    // run a nested event loop, so a second event never finds the first half done.
    const int state = m_status.OnEvent(event, argument);
    const QString text = StatusStateText(state);
    bool keptSearchText = false;
    // SyncNotification is on unless the settings say otherwise.
    if (state == CStatusMachine::kSyncFinished &&
        (options == nullptr || options->m_values.syncNotification)) {
        if (auto* toast = dynamic_cast<ISyncToast*>(m_syncToast.data())) toast->ShowToast();
    }
    if (CStatusMachine::IsFinishedState(state)) StartTimer(kStatusIdleTimer, 2000);
    switch (state) {
        case CStatusMachine::kSyncFailed:
            ShowSyncFailureBox(m_status.FailureClass());
            break;
        case CStatusMachine::kImporting:
        case CStatusMachine::kExporting:
            // An argument below 1 leaves the bar untouched here, while locking and unlocking pass
            // 0 on, which starts the bar afresh.
            if (argument >= 1) ShowStatusProgress(true, argument);
            break;
        case CStatusMachine::kUnlocking:
        case CStatusMachine::kLocking:
            ShowStatusProgress(true, argument);
            break;
        case CStatusMachine::kImported:
        case CStatusMachine::kExported:
        case CStatusMachine::kUnlocked:
        case CStatusMachine::kLockStep:
        case CStatusMachine::kLocked:
        case CStatusMachine::kUnlockStep:
            ShowStatusProgress(false, 0);
            break;
        case CStatusMachine::kSyncStopped:
        case CStatusMachine::kIdle:
            SetStatusPaneWidth(1, 210);
            EnableStatusProgress(false);
            // The library's search result count stays until the next search.
            if (m_statusText->text().contains(QLatin1String("searched"))) {
                // The test looks at the words on screen, so a count is kept just if its text
                // contains "searched".
                keptSearchText = true;
            } else {
                m_statusText->clear();
            }
            break;
        default:
            break;
    }
    // Leaves before the texts below could overwrite the kept count; the progress pane then stays
    // at 210.
    if (keptSearchText) return;
    if (state == CStatusMachine::kIdle) {
        // Replaces the 210 set in the switch, so an idle bar without a search count ends at 330.
        // SetStatusText lets the empty text through because the machine is idle.
        SetStatusPaneWidth(1, 330);
        SetStatusText(QString(), 0);
    } else if (state == CStatusMachine::kSyncStarted || state == CStatusMachine::kSyncStopped) {
        SetStatusPaneWidth(1, 160);
        SetStatusText(text, 0);
    } else {
        // Written directly, since SetStatusText refuses while the machine is in any state but
        // idle. A state without a text clears the pane.
        StatusMeasureAndSet(text);
    }
}

// One routine for opening and saving, driven by the step: 0 clears, 1 starts the bar, 2 moves it,
// 3 ends it and shows the result, 4 fills it. Other steps are ignored.
void CMainFrame::OnOpenProgress(int step, int percent, bool saving) {
    switch (step) {
        case 0:
            m_statusText->clear();
            if (saving) {
                if (GetActiveChild() != nullptr) {
                    // A save with a note window open refreshes the tag bar; with none left, the
                    // tag bar is deleted.
                    CreateNoteTagInStatusBar();
                } else {
                    delete m_tagBar.data();
                }
            }
            break;
        case 1:
            StatusMeasureAndSet(saving ? tr("Saving") : tr("Opening"));
            EnableStatusProgress(true);
            SetStatusPaneWidth(1, 120);
            break;
        case 2:
            m_progress->setValue(ClampPercent(percent));
            break;
        case 3:
            StatusMeasureAndSet(saving ? tr("Saved") : tr("Opened"));
            if (saving) {
                if (m_progress->value() > 0) m_progress->setValue(100);
                EnableStatusProgress(false);
                SetStatusPaneWidth(1, 120);
                // The two results use different timers: 1000 after a save, 2000 after an open.
                StartTimer(kSavedTimer, 1000);
            } else {
                EnableStatusProgress(false);
                StartTimer(kOpenedTimer, 2000);
            }
            break;
        case 4:
            // Applies to opening alone, and just to a bar that has moved; one at 0 or reset is not
            // filled.
            if (!saving && m_progress->value() > 0) m_progress->setValue(100);
            break;
        default:
            break;
    }
}

// Step 1 starts a search; 0 and 2 both end it, and 2 shows a full bar first. Other steps change
// nothing.
void CMainFrame::OnSearchProgress(int step) {
    if (step == 1) {
        // The bars laid over the status bar are closed for the search and rebuilt at its end if a
        // note is active.
        CloseStatusBarTools();
        StatusMeasureAndSet(tr("Searching..."));
        EnableStatusProgress(true);
        m_progress->setValue(0);
        SetStatusPaneWidth(1, 120);
        StartTimer(kSearchProgressTimer, 200);
        return;
    }
    if (step != 0 && step != 2) return;
    KillTimer(kSearchProgressTimer);
    if (step == 2) {
        m_progress->setValue(100);
        // Blocks the thread for 100 ms so that the full bar is not reset at once by the call
        // below.
        QThread::msleep(100);
    }
    m_statusText->clear();
    SetStatusPaneWidth(0, 330);
    SetStatusPaneWidth(1, 210);
    EnableStatusProgress(false);
    if (GetActiveChild() != nullptr) CreateNoteTagInStatusBar();
}

// Lays the tag and zoom bars over the status bar, reusing those that exist. It needs an active
// note and a visible status bar, and otherwise leaves both bars as they are.
void CMainFrame::CreateNoteTagInStatusBar() {
    if (GetActiveChild() == nullptr) {
        ORVI_LOG(1, kLogPrefix, "CMainFrame::CreateNoteTagInStatusBar(): pChild is NULL ! ");
        return;
    }
    QStatusBar* status = statusBar();
    if (!status->isVisible()) return;
    // The bars are children of the frame, not of the status bar, so they are placed with the
    // status bar's geometry in frame coordinates.
    const QRect bar = status->geometry();
    if (QWidget* tagBar = m_tagBar.data()) {
        tagBar->hide();
        if (auto* tags = dynamic_cast<ITagBar*>(tagBar)) tags->ReloadTags();
        tagBar->show();
    } else if (QWidget* created = m_factory->CreateTagBar(*this, this)) {
        m_tagBar = created;
        created->setParent(this);
        // Spans x from 320 to 720 from the bar's left edge. The top is lowered by 3 and the height
        // cut by 3, so the bottom edges meet.
        created->setGeometry(bar.left() + 320, bar.top() + 3, 720 - 320, bar.height() - 3);
        created->show();
    }
    if (m_zoomBar.isNull()) {
        if (QWidget* created = m_factory->CreateZoomBar(*this, this)) {
            m_zoomBar = created;
            created->setParent(this);
            // right() is the last pixel inside, so 1 is added first: a bar from 0 that is 1000
            // wide has right() at 999, and the zoom bar starts at 750 and ends flush.
            created->setGeometry(bar.right() + 1 - 250, bar.top() + 1, 250, bar.height() - 1);
            created->show();
        }
    }
    // Runs for reused bars too, since the status bar may have changed size since they were placed.
    RecalcStatusBarTools();
}
