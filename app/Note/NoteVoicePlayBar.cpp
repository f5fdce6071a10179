/*
 * Opens a modal play list over the open note's voice memos, either from the bar's button or from a
 * voice tag that arrives as a message. Both routes rebuild m_service through NewService() and hand
 * it to RunDialog(), which returns once the list has closed. m_dialog points at the list only
 * while it runs, and so also keeps a second one from opening. A tag without a matching memo leads
 * to a notice and the tag's removal instead.
 */
#include "Note/NoteVoicePlayBar.h"

#include <QEvent>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QResizeEvent>
#include <QShowEvent>
#include <QString>
#include <QVariant>
#include <string>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/VoiceMemoPlayListDlg.h"
#include "QtVoicePlayer/QtVoicePlayer.h"
#include "VoiceMemoNoteAccess/VoiceMemoNoteAccess.h"
#include "VoiceMemoService/VoiceMemoService.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kVoiceBarLog = "[APP] ";
constexpr int kStopReplayMessage = 1388;
constexpr int kCloseObjectPanelMessage = 1294;
// The result a shown or hidden bar ends its play list with.
constexpr int kEndedByBar = 24;

// The two states in which playStop() is called; afterwards OnPlayVoicetag() goes on only from
// state 0.
bool VoiceBarActive(int state) {
    return state == 2 || state == 4;
}

}  // namespace

CNoteVoicePlayBar::CNoteVoicePlayBar(Host* host, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_button(new CSelectButton(this)),
      m_playerWindow(new QWidget(this)) {
    setObjectName(QStringLiteral("NoteVoicePlayBar"));
    m_button->setObjectName(QStringLiteral("VoiceMemoButton"));
    m_button->Create(QString(), 0, QRect(0, 0, kSize, kSize), this, kVoiceButtonId, 0);
    m_button->SetImages(789, 791, 790, 789, 0);
    m_button->setToolTip(KavelString(3407));
    connect(m_button, &CSelectButton::commandIssued, this, &CNoteVoicePlayBar::OnVoiceButton);
    m_playerWindow->setObjectName(QStringLiteral("VoicePlayerWindow"));
    m_playerWindow->setGeometry(50, 0, 100, 70);
    m_playerWindow->hide();
    m_playerFactory = [] { return std::make_unique<ControlCore::QtVoicePlayer>(); };
    resize(kSize, kSize);
}

CNoteVoicePlayBar::~CNoteVoicePlayBar() {
    if (!m_dialog.isNull()) m_dialog->done(kEndedByBar);
}

CVoiceMemoPlayListDlg* CNoteVoicePlayBar::Dialog() const {
    return m_dialog.data();
}

QString CNoteVoicePlayBar::VoiceNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a slash lastIndexOf() gives -1 and the whole path is kept. "/memo.d/Voice 1.m4a"
    // becomes "Voice 1"; the dot in the folder is gone before the dot search.
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name;
}

bool CNoteVoicePlayBar::NewService() {
    // The old service goes first, so a false return leaves m_service null rather than bound to an
    // earlier note.
    m_service.reset();
    ControlCore::VoiceMemoNoteAccess* note = m_host != nullptr ? m_host->Note() : nullptr;
    if (note == nullptr) return false;
    m_service = std::make_unique<ControlCore::VoiceMemoService>();
    m_service->construct(m_playerWindow, note, m_playerFactory ? m_playerFactory() : nullptr);
    return true;
}

// Needs a live m_service, which is used unchecked. The row is an index into the service's voice
// list; the button passes -1 for both values, as it has no memo or time to start from.
void CNoteVoicePlayBar::RunDialog(int selected, int start) {
    auto dialog = std::make_unique<CVoiceMemoPlayListDlg>(window());
    // Set before DoModal(), because shows, hides and tag messages handled while the list runs look
    // at m_dialog.
    m_dialog = dialog.get();
    dialog->m_nVoiceCount = m_service->getVoiceCount();
    dialog->SetService(m_service.get());
    dialog->m_nSelectedRow = selected;
    dialog->m_nAutoPlayRow = selected;
    dialog->m_nStartPosition = start;
    if (m_host != nullptr) {
        dialog->SetTagReceiver(m_host->Frame());
        dialog->SetNoteChangedHandler([host = m_host] { host->MarkNoteChanged(); });
    }
    dialog->DoModal();
    // Deleting the list clears the QPointer m_dialog, which lets the next request through.
    dialog.reset();
}

void CNoteVoicePlayBar::OnVoiceButton() {
    ControlCore::VoiceMemoNoteAccess* note = m_host != nullptr ? m_host->Note() : nullptr;
    // A null host gives a null note, so m_host needs no further test below.
    if (note == nullptr || !note->isConstructed() || note->getNoteDocHelper() == nullptr) return;
    if (!m_dialog.isNull()) return;
    SendKavelMessage(m_host->Frame(), kStopReplayMessage, 0, 0, {}, 0);
    SendKavelMessage(m_host->Frame(), kCloseObjectPanelMessage, 0, 0, {}, 0);
    if (!NewService()) return;
    if (m_service->getVoiceCount() > 0) RunDialog(-1, -1);
    // The service reflects the note as the dialog left it.
    if (m_service && m_service->getVoiceCount() < 1) hide();
}

void CNoteVoicePlayBar::OnPlayVoicetag(const QString& path, int time) {
    if (path.isEmpty()) {
        m_service.reset();
        return;
    }
    // The running list holds a raw pointer to the service, so a tag tapped meanwhile is dropped
    // before NewService() could replace it.
    if (!m_dialog.isNull()) return;
    if (!NewService()) return;
    if (m_service->getVoiceCount() <= 0) {
        ORVI_LOG(1, kVoiceBarLog, "OnPlayVoicetag() - Voice Count is 0 or small than 0");
        ReportDeletedMemo(path);
        return;
    }
    const QString name = VoiceNameOf(path);
    const ControlCore::VoiceMemoList* memos = m_service->getVoiceList();
    if (memos == nullptr) return;
    int found = -1;
    for (size_t i = 0; i < memos->size(); ++i) {
        const auto& memo = (*memos)[i];
        // Only names are compared, so "/a/Voice 1.m4a" finds a memo stored as "/b/Voice 1.3gp".
        // The first match wins. Null entries are skipped but still counted, as the index becomes
        // the list's row.
        if (memo && VoiceNameOf(QString::fromStdString(memo->path)) == name) {
            found = static_cast<int>(i);
            break;
        }
    }
    if (found < 0) {
        ORVI_LOG(1, kVoiceBarLog, "OnPlayVoicetag() - Voice index NOT Found !!");
        ReportDeletedMemo(path);
        return;
    }
    if (VoiceBarActive(m_service->getState())) m_service->playStop();
    if (m_service->getState() != 0) return;
    RunDialog(found, time);
}

void CNoteVoicePlayBar::ReportDeletedMemo(const QString& path) {
    COneButtonDialog box(window());
    box.SetTitle(KavelString(59402));
    box.SetMessage(KavelString(59543));
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
    if (m_host != nullptr) SendKavelMessage(m_host->Frame(), kCloseObjectPanelMessage, 0, 0, {}, 0);
    // Gets the full path as the tag gave it, not the bare name used for the search.
    if (m_service) m_service->removeVoiceTagFromDoc(path.toStdString());
}

void CNoteVoicePlayBar::StopForShowOrHide() {
    if (m_service && VoiceBarActive(m_service->getState())) m_service->playStop();
    // done() ends the modal loop; RunDialog() owns the list and deletes it.
    if (!m_dialog.isNull()) m_dialog->done(kEndedByBar);
    m_playerWindow->hide();
    Place();
}

void CNoteVoicePlayBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    StopForShowOrHide();
    raise();
}

void CNoteVoicePlayBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    StopForShowOrHide();
}

void CNoteVoicePlayBar::Place() {
    QWidget* view = m_host != nullptr ? m_host->ActiveView() : nullptr;
    if (m_host == nullptr) {
        setGeometry(0, 0, kSize, kSize);
    } else if (view != nullptr && parentWidget() != nullptr) {
        // mapTo() needs the bar's parent to be an ancestor of the view. A view 800 wide at (200,
        // 40) puts the bar at x 940, y 70, which leaves 25 pixels between its right edge and the
        // view's.
        const QPoint topLeft = view->mapTo(parentWidget(), QPoint(0, 0));
        setGeometry(topLeft.x() + view->width() - 60, topLeft.y() + 30, kSize, kSize);
    } else {
        return;
    }
    m_button->setGeometry(0, 0, kSize, kSize);
}

void CNoteVoicePlayBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(1, 0, width() - 1, height() - 1), 2.5, 2.5);
    // The mask also clips the children and the mouse area, and has to be rebuilt for each size.
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

bool CNoteVoicePlayBar::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == kPlayVoiceTagMessage) {
            OnPlayVoicetag(message->payload.toString(), static_cast<int>(message->wParam));
            // Set only after OnPlayVoicetag() returns, which is after a list it opened has closed.
            message->result = 1;
            return true;
        }
    }
    return QWidget::event(event);
}
