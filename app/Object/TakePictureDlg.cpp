/*
 * Runs a modal camera session: DoModal builds the webcam window and six floating buttons, runs the
 * event loop and tears them down again, so each run starts afresh. The buttons report through
 * messages that event() turns into zoom steps or a shot. No separate variable tells live from
 * taken: a hidden shutter button stands for a frozen picture, and OnOk and closeEvent rely on
 * that. A null m_webCam means that no session is running, which PlaceButtons, event and Zoom check
 * first.
 */
#include "Object/TakePictureDlg.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <cerrno>
#include <utility>

#include "Common/KavelMessage.h"
#include "Common/SemiTRBtn.h"
#include "Object/WebCamWin.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kTakePictureLog = "[APP] ";
constexpr int kPictureClientWidth = 399;
constexpr int kPictureClientHeight = 356;
constexpr int kPictureTakenHeight = 305;
constexpr int kPictureTitleLive = 59406;
constexpr int kPictureTitleTaken = 59585;
constexpr int kPictureOkText = 59441;
constexpr int kPictureRetakeText = 3560;
constexpr int kPictureCloseQuestion = 59598;
constexpr int kPictureNameAttempts = 16;

// The member pointer lets one loop in OnInitDialog both make a button and store it in its own
// field.
struct PictureButtonRow {
    CSemiTRBtn* CTakePictureDlg::*button;
    int normal, hover, pressed;
};

}  // namespace

CTakePictureDlg::CTakePictureDlg(QWidget* parent, WebCamBackendFactory backends)
    : CWebCamDlg(kTemplateId, QStringLiteral("TakePictureDlg"), parent, std::move(backends)) {}

CTakePictureDlg::~CTakePictureDlg() {
    EndWebCam();
}

bool CTakePictureDlg::OnInitDialog() {
    ORVI_LOG(2, kTakePictureLog, "CTakePictureDlg::OnInitDialog()");
    // Ends a session left from an earlier call, so the pointers set below never overwrite live
    // objects.
    EndWebCam();
    setFixedSize(kPictureClientWidth, kPictureClientHeight);
    m_zoomLevel = 0;
    m_picturePath.clear();
    m_ok->hide();
    m_retake->hide();
    if (!CreateWebCam(QSize(kPictureClientWidth, kPictureClientHeight))) return false;
    setWindowTitle(KavelString(kPictureTitleLive));
    connect(m_webCam, &CWebCamWin::devicesChanged, this, [this] { OnDevicesChanged(); });
    static const PictureButtonRow kRows[] = {
        {&CTakePictureDlg::m_zoomIn, 3603, 3604, 3605},
        {&CTakePictureDlg::m_zoomTrack, 3602, 3602, 3602},
        {&CTakePictureDlg::m_zoomKnob, 3584, 3585, 3586},
        {&CTakePictureDlg::m_zoomOut, 3606, 3607, 3608},
        {&CTakePictureDlg::m_bottomBar, 3579, 3579, 3579},
        {&CTakePictureDlg::m_shutter, 3581, 3582, 3583},
    };
    for (const PictureButtonRow& row : kRows)
        this->*row.button = MakeButton(row.normal, row.hover, row.pressed);
    m_webCam->SetZoom(1.0f);
    return true;
}

// Each pointer is set to null after its delete, so a second call does nothing and the destructor
// can repeat the call DoModal has already made. Deleting the window also ends the use of the
// camera, through the cleanup in its destructor.
void CTakePictureDlg::EndWebCam() {
    for (CSemiTRBtn** button :
         {&m_zoomIn, &m_zoomTrack, &m_zoomKnob, &m_zoomOut, &m_bottomBar, &m_shutter}) {
        delete *button;
        *button = nullptr;
    }
    delete m_webCam;
    m_webCam = nullptr;
}

int CTakePictureDlg::DoModal() {
    if (!OnInitDialog()) return -1;
    const int result = exec();
    EndWebCam();
    return result;
}

// The floating buttons take screen coordinates, hence mapToGlobal. The base class calls this on
// each move of the dialog, also before a session has begun, so the null check comes first.
void CTakePictureDlg::PlaceButtons() {
    if (m_webCam == nullptr) return;
    const QPoint o = mapToGlobal(QPoint(0, 0));
    m_zoomIn->move(o + QPoint(346, 21));
    m_zoomTrack->move(o + QPoint(346, 54));
    // One zoom level is 27 pixels up the track: level 0 puts the knob at y 221, level 6 at 221 -
    // 162 = 59.
    m_zoomKnob->move(o + QPoint(352, 221 - 27 * m_zoomLevel));
    m_zoomOut->move(o + QPoint(346, 243));
    m_bottomBar->move(o + QPoint(1, 296));
    m_shutter->move(o + QPoint(154, 310));
}

void CTakePictureDlg::ShowSixButtons(bool show) {
    for (CSemiTRBtn* button :
         {m_zoomIn, m_zoomTrack, m_zoomKnob, m_zoomOut, m_bottomBar, m_shutter})
        if (button != nullptr) button->setVisible(show);
}

void CTakePictureDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    PlaceButtons();
    ShowSixButtons(true);
}

void CTakePictureDlg::hideEvent(QHideEvent* event) {
    ShowSixButtons(false);
    CKavelDialog::hideEvent(event);
}

bool CTakePictureDlg::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        // A message that arrives after EndWebCam is swallowed here, before a button pointer is
        // used.
        if (m_webCam == nullptr) return true;
        const bool fromKnob = message.wParam == reinterpret_cast<intptr_t>(m_zoomKnob);
        switch (message.message) {
            case CSemiTRBtn::UM_SEMI_CLICK:
                OnButton(message.wParam);
                break;
            case CSemiTRBtn::UM_SEMI_DRAG_ABOVE:
                if (fromKnob) Zoom(1);
                break;
            case CSemiTRBtn::UM_SEMI_DRAG_BELOW:
                if (fromKnob) Zoom(-1);
                break;
            default:
                break;
        }
        message.result = 1;
        return true;
    }
    return CKavelDialog::event(event);
}

void CTakePictureDlg::OnButton(intptr_t button) {
    // A click that arrives after its button was hidden does nothing.
    const auto is = [button](CSemiTRBtn* b) {
        // The value from the message is only compared, never dereferenced, so it may name a button
        // that no longer exists.
        return b != nullptr && button == reinterpret_cast<intptr_t>(b) && !b->isHidden();
    };
    if (is(m_zoomIn)) Zoom(1);
    if (is(m_zoomOut)) Zoom(-1);
    if (is(m_shutter)) OnShutter();
}

// Moves one level whatever the size of step, and stops at 0 and kMaxZoomLevel. The factor grows by
// 0.25 a level: level 2 gives 1.5 and level 6 gives 2.5, the largest that SetZoom accepts, so the
// two limits must change together.
void CTakePictureDlg::Zoom(int step) {
    if (m_webCam == nullptr) return;
    if (step > 0 && m_zoomLevel >= kMaxZoomLevel) return;
    if (step < 0 && m_zoomLevel <= 0) return;
    m_zoomLevel += step > 0 ? 1 : -1;
    m_zoomKnob->move(mapToGlobal(QPoint(351, 220 - 27 * m_zoomLevel)));
    m_webCam->SetZoom(1.0f + 0.25f * static_cast<float>(m_zoomLevel));
}

// The order matters: hiding the shutter marks the picture as taken, GrabFrame copies the last live
// picture at the current zoom, and m_bFrozen makes the window paint that copy. The window must
// shrink before ShowOkRetake, which places its buttons below the window's bottom edge.
void CTakePictureDlg::OnShutter() {
    ShowSixButtons(false);
    m_webCam->GetWebCam()->StopPreview();
    m_webCam->GrabFrame();
    m_webCam->m_bFrozen = true;
    m_webCam->resize(kPictureClientWidth, kPictureTakenHeight);
    m_webCam->update();
    ShowOkRetake(kPictureOkText, kPictureRetakeText);
    setWindowTitle(KavelString(kPictureTitleTaken));
}

void CTakePictureDlg::OnOk() {
    // Only a picture that was taken is kept.
    if (m_webCam == nullptr || m_shutter == nullptr || !m_shutter->isHidden()) return;
    if (!MakePrivateFolder(m_cacheFolder)) return;
    for (int attempt = 0; attempt < kPictureNameAttempts; ++attempt) {
        // The random number is padded to 16 hex digits: 0x1a2b gives Picture_0000000000001a2b.bmp.
        // SaveFrame refuses a name that exists, and the loop then draws another.
        const QString path = m_cacheFolder + QStringLiteral("/Picture_%1.bmp")
                                                 .arg(QRandomGenerator::global()->generate64(), 16,
                                                      16, QLatin1Char('0'));
        const int saved = m_webCam->SaveFrame(path);
        if (saved == -EEXIST) continue;
        // Another failure leaves the dialog open with the frozen picture, so OK can be pressed
        // again.
        if (saved != 0) return;
        m_picturePath = path;
        done(IDOK);
        return;
    }
}

// The zoom survives a retake: neither m_zoomLevel nor the window's factor is touched, and
// PlaceButtons puts the knob back at that level.
void CTakePictureDlg::OnRetake() {
    if (m_webCam == nullptr) return;
    m_webCam->m_bFrozen = false;
    m_webCam->GetWebCam()->StartPreview();
    m_webCam->resize(kPictureClientWidth, kPictureClientHeight);
    m_webCam->update();
    PlaceButtons();
    ShowSixButtons(true);
    m_ok->hide();
    m_retake->hide();
    setWindowTitle(KavelString(kPictureTitleLive));
}

void CTakePictureDlg::OnDevicesChanged() {
    if (m_webCam == nullptr || !isVisible()) return;
    // The result is measured against the count noted by CreateWebCam: with 2 noted, a result of 1
    // ends the dialog, while 2 or 3 leaves it open.
    if (m_webCam->GetWebCam()->FindFirstDevice() < m_devicesFound) done(-1);
}

void CTakePictureDlg::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Plus) Zoom(1);
        if (event->key() == Qt::Key_Minus) Zoom(-1);
    }
    // Escape goes through closeEvent, which may ask first; the return keeps the base class from
    // handling the key as well.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    CKavelDialog::keyPressEvent(event);
}

void CTakePictureDlg::closeEvent(QCloseEvent* event) {
    // The question is asked only while a taken picture waits for OK or Retake. Ignoring the event
    // keeps the dialog and that picture.
    if (m_shutter != nullptr && m_shutter->isHidden() && m_ok->isVisible()) {
        CYesNoDialog box;
        box.SetMessage(KavelString(kPictureCloseQuestion));
        if (box.DoModal() != IDOK) {
            event->ignore();
            return;
        }
    }
    event->accept();
    done(IDCANCEL);
}
