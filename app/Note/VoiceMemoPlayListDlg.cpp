#include "Note/VoiceMemoPlayListDlg.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QString>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteEditView.h"
#include "VoiceMemoService/VoiceMemoService.h"
#include "orvi/Log.h"

namespace {

const QColor kVoiceSurface(240, 240, 240);
const QColor kVoiceFrame(198, 198, 198);
const QColor kVoicePlayed(38, 160, 218);
const QColor kVoiceMark(255, 15, 21);
constexpr int kVoiceStopped = 0;
constexpr int kVoicePlaying = 2;
constexpr int kVoicePaused = 4;

QString VoiceDialogText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The position as a percent of the duration, 0 to 100; 0 for a duration that is 0 or not
// finite (nothing is known of the memo's length yet).
int VoicePercentOf(double position, double duration) {
    if (!std::isfinite(duration) || duration <= 0.0 || !std::isfinite(position)) return 0;
    const double percent = std::trunc(position / duration * 100.0);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

bool IsVoiceActive(int state) {
    return state == kVoicePlaying || state == kVoicePaused;
}

CSelectButton* MakeVoiceButton(QWidget* parent, int id, const QRect& rect, unsigned normal,
                               unsigned pressed, unsigned hover, unsigned disabled,
                               const char* name) {
    auto* button = new CSelectButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->Create(QString(), 0, rect, parent, id, 0);
    button->SetImages(normal, pressed, hover, disabled, 0);
    button->m_clrBack = qRgba(240, 240, 240, 255);
    return button;
}

QLabel* MakeVoiceLabel(QWidget* parent, const QRect& rect, Qt::Alignment align, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setProperty("controlId", 6800);
    label->setGeometry(rect);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, kVoiceSurface);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->show();
    return label;
}

}  // namespace

// ---- CVoicePlayProgressBar

CVoicePlayProgressBar::CVoicePlayProgressBar(CVoiceMemoPlayListDlg* dialog, QWidget* parent)
    : QWidget(parent), m_dialog(dialog) {
    setObjectName(QStringLiteral("VoicePlayProgressBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CVoicePlayProgressBar::SetPercent(int percent) {
    m_percent = percent;
    update();
}

void CVoicePlayProgressBar::AddMark() {
    AddMarkAt(m_percent);
}

void CVoicePlayProgressBar::AddMarkAt(int percent) {
    // Marks before the start or past the memo's end are not drawn.
    if (percent < 0 || percent > 100 || m_markCount >= kMarkSlots) return;
    const int x = static_cast<int>(std::trunc(width() / 100.0 * percent));
    m_marks[m_markCount] = QRect(QPoint(x, 0), QPoint(x, height()));
    ++m_markCount;
    m_marksVisible = true;
    update();
}

void CVoicePlayProgressBar::LoadTagMarks() {
    ControlCore::VoiceMemoService* service = m_dialog->Service();
    if (service == nullptr) return;
    auto tags = service->getCurrentVoiceTagList();
    if (!tags) return;
    const double duration = service->getPlayDuration();
    m_markCount = 0;
    for (const ControlCore::VoiceData_TagInfo* tag : *tags) {
        if (tag == nullptr) continue;
        int t = tag->time;
        // A time of 1000 or more is milliseconds, a smaller one seconds.
        if (t / 1000 != 0) t /= 1000;
        if (!std::isfinite(duration) || duration <= 0.0) continue;
        const double percent = std::trunc(t / duration * 100.0);
        if (percent < 0.0 || percent > 100.0) continue;
        AddMarkAt(static_cast<int>(percent));
    }
    tags->clear();
}

void CVoicePlayProgressBar::ClearMarks() {
    for (QRect& mark : m_marks) mark = QRect();
    m_markCount = 0;
    update();
}

int CVoicePlayProgressBar::MarkX(int slot) const {
    return slot >= 0 && slot < kMarkSlots && !m_marks[slot].isNull() ? m_marks[slot].left() : 0;
}

int CVoicePlayProgressBar::PercentUnder(int x, int w) {
    if (w <= 0) return 1;
    const float q = static_cast<float>(x) / static_cast<float>(w) * 100.0f;
    const float whole = std::trunc(q);
    int percent = static_cast<int>(whole) + 1;
    if (q - whole >= 0.5f) ++percent;
    return percent;
}

int CVoicePlayProgressBar::SeekSeconds(double duration, int percent) {
    if (!std::isfinite(duration) || duration <= 0.0) return 0;
    const int capped = std::clamp(percent, 0, 100);
    return static_cast<int>(std::trunc(duration * capped / 100.0));
}

bool CVoicePlayProgressBar::CanSeek() const {
    ControlCore::VoiceMemoService* service = m_dialog->Service();
    return service != nullptr && IsVoiceActive(service->getState());
}

void CVoicePlayProgressBar::SeekTo(int x) {
    ControlCore::VoiceMemoService* service = m_dialog->Service();
    m_percent = std::min(PercentUnder(x, width()), 100);
    service->setCurrentPlayPosition(SeekSeconds(service->getPlayDuration(), m_percent));
}

void CVoicePlayProgressBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !CanSeek()) return;
    m_dragging = true;
    grabMouse();
    SeekTo(static_cast<int>(event->position().x()));
}

void CVoicePlayProgressBar::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && CanSeek()) SeekTo(static_cast<int>(event->position().x()));
}

void CVoicePlayProgressBar::mouseReleaseEvent(QMouseEvent*) {
    releaseMouse();
    m_dragging = false;
}

QImage CVoicePlayProgressBar::Compose() const {
    const int w = width();
    const int h = height();
    QImage canvas(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(kVoiceSurface);
    QPainter painter(&canvas);
    painter.setPen(kVoiceFrame);
    painter.drawRect(0, 0, w - 1, h - 1);
    const int played = static_cast<int>(std::trunc(w / 100.0 * std::clamp(m_percent, 0, 100)));
    painter.fillRect(0, 0, played, h, kVoicePlayed);
    if (m_marksVisible && m_percent != 0) {
        painter.setPen(kVoiceMark);
        for (int i = 0; i < m_markCount; ++i)
            painter.drawLine(m_marks[i].left(), m_marks[i].top(), m_marks[i].left(),
                             m_marks[i].bottom());
    }
    return canvas;
}

void CVoicePlayProgressBar::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, Compose());
}

// ---- CVoiceMemoPlayListDlg

CVoiceMemoPlayListDlg::CVoiceMemoPlayListDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("VoiceMemoPlayListDlg"));
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CVoiceMemoPlayListDlg::Tick);
}

CVoiceMemoPlayListDlg::~CVoiceMemoPlayListDlg() {
    ReleasePlayer();
}

void CVoiceMemoPlayListDlg::SetService(ControlCore::VoiceMemoService* service) {
    m_service = service;
    if (m_listWnd != nullptr) m_listWnd->List()->SetService(service);
}

CVoicePlayList* CVoiceMemoPlayListDlg::List() const {
    return m_listWnd != nullptr ? m_listWnd->List() : nullptr;
}

bool CVoiceMemoPlayListDlg::InitDialog() {
    if (m_built) return m_listWnd != nullptr;
    m_built = true;
    setWindowTitle(KavelString(3407));
    if (m_nVoiceCount < 1) return false;
    m_listWnd = new CVoicePlayListWnd(this);
    m_listWnd->setGeometry(25, 25, 441, 372);
    m_listWnd->show();
    CVoicePlayList* list = m_listWnd->List();
    list->SetService(m_service);
    list->SetListener(this);

    m_play = MakeVoiceButton(this, kPlayPauseId, QRect(28, 413, 34, 35), 1445, 1447, 1446, 1785,
                             "VoicePlay");
    m_pause = MakeVoiceButton(this, kPlayPauseId, QRect(28, 413, 34, 35), 994, 996, 995, 1786,
                              "VoicePause");
    m_stop =
        MakeVoiceButton(this, kStopId, QRect(62, 413, 34, 35), 997, 999, 998, 1787, "VoiceStop");
    m_addTag = MakeVoiceButton(this, kAddTagId, QRect(430, 413, 34, 35), 1767, 1769, 1768, 1788,
                               "VoiceAddTag");
    connect(m_play, &CSelectButton::commandIssued, this, &CVoiceMemoPlayListDlg::OnPlayPause);
    connect(m_pause, &CSelectButton::commandIssued, this, &CVoiceMemoPlayListDlg::OnPlayPause);
    connect(m_stop, &CSelectButton::commandIssued, this, &CVoiceMemoPlayListDlg::OnStop);
    connect(m_addTag, &CSelectButton::commandIssued, this, &CVoiceMemoPlayListDlg::OnAddVoiceTag);
    m_progress = new CVoicePlayProgressBar(this, this);
    m_progress->setGeometry(136, 413, 284, 18);
    m_progress->show();
    m_position = MakeVoiceLabel(this, QRect(136, 437, 120, 25), Qt::AlignLeft, "VoicePosition");
    m_duration = MakeVoiceLabel(this, QRect(296, 437, 124, 25), Qt::AlignRight, "VoiceDuration");
    setFixedSize(511, 510);

    list->Fill(m_nVoiceCount);

    if (m_service != nullptr && m_nAutoPlayRow >= 0 &&
        m_nAutoPlayRow < m_service->getVoiceCount() && m_nStartPosition >= 0) {
        m_service->setVoice(m_nAutoPlayRow);
        m_service->setPlayStartPosition(m_nStartPosition);
        if (m_service->playStart() < 0) {
            ShowStartFailure();
            m_pause->hide();
            m_play->show();
            m_addTag->setEnabled(false);
        } else {
            m_pause->show();
            m_play->hide();
            m_addTag->setEnabled(true);
            list->MarkPlaying(m_nAutoPlayRow);
            m_tagMarksPending = true;
            m_timer.start();
        }
    } else {
        m_pause->hide();
        m_addTag->setEnabled(false);
    }
    return true;
}

void CVoiceMemoPlayListDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    if (!m_built) InitDialog();
}

void CVoiceMemoPlayListDlg::ShowStartFailure() {
    COneButtonDialog box(this);
    box.SetTitle(KavelString(3407));
    box.SetMessage(KavelString(59546));
    box.m_strButtonText = KavelString(59440);
    box.DoModal();
}

void CVoiceMemoPlayListDlg::OnPlayPause() {
    if (m_service == nullptr || List() == nullptr) return;
    CVoicePlayList* list = List();
    if (m_nSelectedRow == -1) {
        m_nSelectedRow = 0;
        list->MarkPlaying(0);
    }
    int row = m_nSelectedRow;
    switch (m_service->getState()) {
        case kVoicePlaying:
            m_play->show();
            m_pause->hide();
            m_service->playPause();
            return;
        case kVoicePaused:
            m_pause->show();
            m_play->hide();
            m_service->playStart();
            row = m_service->getCurrentVoiceIndex();
            break;
        default:
            m_service->setVoice(m_nSelectedRow);
            if (m_service->playStart() < 0) {
                ShowStartFailure();
                setFocus();
                return;
            }
            m_tagMarksPending = true;
            m_pause->show();
            m_play->hide();
            break;
    }
    list->MarkPlaying(row);
    m_addTag->setEnabled(true);
    m_timer.start();
}

void CVoiceMemoPlayListDlg::PlayVoiceAt(int row) {
    if (m_service == nullptr || List() == nullptr) return;
    m_service->setVoice(row);
    if (m_service->playStart() < 0) {
        ShowStartFailure();
        return;
    }
    m_pause->show();
    m_play->hide();
    m_addTag->setEnabled(true);
    m_progress->ClearMarks();
    m_tagMarksPending = true;
    List()->MarkPlaying(row);
    m_timer.start();
}

void CVoiceMemoPlayListDlg::ShowStopped() {
    m_play->show();
    m_pause->hide();
    m_addTag->setEnabled(false);
    List()->MarkPlaying(-1);
    m_position->setText(QStringLiteral("00:00"));
    m_progress->SetPercent(0);
}

void CVoiceMemoPlayListDlg::OnStop() {
    if (m_service == nullptr || List() == nullptr) return;
    m_play->show();
    m_pause->hide();
    m_addTag->setEnabled(false);
    m_service->playStop();
    List()->MarkPlaying(-1);
    m_position->setText(QStringLiteral("00:00"));
    m_progress->SetPercent(0);
    m_progress->ClearMarks();
    setFocus();
}

void CVoiceMemoPlayListDlg::Tick() {
    if (m_service == nullptr || List() == nullptr) return;
    const double duration = m_service->getPlayDuration();
    const int index = m_service->getCurrentVoiceIndex();
    const QString durationText = VoiceDialogText(m_service->getVoiceDurationByIndex(index));
    const double position = m_service->getCurrentPlayPosition();
    const QString positionText = VoiceDialogText(m_service->getCurrentPlayPositionText());
    const int percent = VoicePercentOf(position, duration);
    if (!positionText.isEmpty()) m_position->setText(positionText);
    if (!durationText.isEmpty()) m_duration->setText(durationText);
    m_progress->SetPercent(percent);
    if (m_tagMarksPending && percent > 0) {
        m_progress->LoadTagMarks();
        m_tagMarksPending = false;
    }
    if (m_service->getState() == kVoiceStopped) {
        m_play->show();
        m_pause->hide();
        m_addTag->setEnabled(false);
        m_position->setText(QStringLiteral("00:00"));
        if (!durationText.isEmpty()) m_duration->setText(durationText);
        m_progress->SetPercent(0);
        m_timer.stop();
        List()->MarkPlaying(-1);
        m_progress->ClearMarks();
        setFocus();
    }
}

void CVoiceMemoPlayListDlg::OnAddVoiceTag() {
    if (m_service == nullptr || !IsVoiceActive(m_service->getState())) return;
    if (m_service->getVoiceTagCountInCurPage() >= kMaxTagsPerPage) {
        COneButtonDialog box(this);
        box.SetTitle(KavelString(2088));
        box.SetMessage(KavelString(59542).arg(kMaxTagsPerPage));
        box.m_strButtonText = KavelString(59448);
        box.DoModal();
        setFocus();
        return;
    }
    const double position = m_service->getCurrentPlayPosition();
    const int seconds =
        std::isfinite(position) && position > 0.0 && position < std::numeric_limits<int>::max()
            ? static_cast<int>(position)
            : 0;
    const ControlCore::VoiceData_TagInfo* tag = m_service->addVoiceTag(seconds);
    if (tag == nullptr) return;
    m_progress->AddMark();
    const ControlCore::VoiceTagList* tags = m_service->getVoiceTagList();
    if (tags == nullptr || m_tagReceiver.isNull()) return;
    int ordinal = 0;
    for (const auto& each : *tags)
        if (each && each->title.find(tag->title) != std::string::npos) ++ordinal;
    // The page's count is read after the new tag joined the list: the first tag is 1.
    CVoiceTagRequest request;
    request.displayName = VoiceDialogText(tag->title);
    request.filePath = VoiceDialogText(tag->filePath);
    request.durationSeconds = tag->time;
    request.sequence = ordinal;
    request.position = m_service->getVoiceTagCountInCurPage();
    SendKavelMessage(m_tagReceiver.data(), kInsertVoiceTagMessage,
                     reinterpret_cast<intptr_t>(&request), 0);
    setFocus();
}

void CVoiceMemoPlayListDlg::DeleteVoiceAt(int row) {
    if (m_service == nullptr || List() == nullptr) return;
    ShowStopped();
    m_service->setVoice(row);
    m_service->removeVoice();
    const bool left = m_service->getVoiceCount() > 0;
    m_play->setEnabled(left);
    m_pause->setEnabled(left);
    m_stop->setEnabled(left);
    m_position->setVisible(left);
    m_duration->setVisible(left);
    if (m_noteChanged) m_noteChanged();
}

void CVoiceMemoPlayListDlg::RenameVoiceAt(int row, const QString& title) {
    if (m_service == nullptr || title.isEmpty()) return;
    m_service->renameVoice(row, title.toStdString());
    if (m_noteChanged) m_noteChanged();
}

void CVoiceMemoPlayListDlg::CloseDialog() {
    done(IDCANCEL);
}

void CVoiceMemoPlayListDlg::Scroll(int delta) {
    if (m_listWnd == nullptr) return;
    const int percent = std::clamp(m_scrollPercent + (delta <= 0 ? 10 : -10), 0, 100);
    CVoicePlayList* list = m_listWnd->List();
    const int overflow = list->height() - m_listWnd->height();
    if (overflow <= 0) return;
    list->move(0, -(percent * overflow / 100));
    m_scrollPercent = percent;
}

void CVoiceMemoPlayListDlg::wheelEvent(QWheelEvent* event) {
    Scroll(event->angleDelta().y());
    event->accept();
}

void CVoiceMemoPlayListDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (DialogShownFlag() == 0) done(IDOK);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CVoiceMemoPlayListDlg::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(kVoiceSurface);
    QPainter painter(&canvas);
    painter.setPen(kVoiceFrame);
    painter.drawRect(24, 24, 442, 373);
    painter.end();
    QPainter(this).drawImage(0, 0, canvas);
}

void CVoiceMemoPlayListDlg::ReleasePlayer() {
    if (m_released) return;
    m_released = true;
    m_timer.stop();
    if (m_service != nullptr) {
        m_service->playStop();
        m_service->setVoice(-1);
    }
    m_service = nullptr;
    if (m_listWnd != nullptr) m_listWnd->List()->SetService(nullptr);
}

void CVoiceMemoPlayListDlg::done(int result) {
    ReleasePlayer();
    CKavelDialog::done(result);
}
