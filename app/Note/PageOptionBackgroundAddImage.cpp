/*
 * Takes a picture through fitting, cropping and saving inside one modal dialog. Setup waits for
 * Run or the first show and reads the caller's picture once; after that the crop window works on
 * the fitted copy. The OK button, a double click that is answered and accept() all lead to
 * GetCutImg, which closes with IDOK only after a successful save, while Cancel and reject() close
 * with IDCANCEL.
 */
#include "Note/PageOptionBackgroundAddImage.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QShowEvent>
#include <utility>

#include "Common/CutImageDlg.h"
#include "Common/ImageFit.h"
#include "Common/KavelMessage.h"
#include "orvi/Log.h"

// Only the pointer is stored, and OnInitDialog reads through it later, so the picture must stay
// alive until setup has run. A null pointer makes setup fail.
CPageOptionBackgroundAddImage::CPageOptionBackgroundAddImage(const QImage* picture, QString folder,
                                                             QSize canvas, QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_font(KavelDialogFont(QFont::Normal)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)),
      m_picture(picture),
      m_folder(std::move(folder)),
      m_canvas(canvas) {
    setWindowTitle(QStringLiteral("Add Image"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] { GetCutImg(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CPageOptionBackgroundAddImage::~CPageOptionBackgroundAddImage() = default;

bool CPageOptionBackgroundAddImage::OnInitDialog() {
    ORVI_LOG(1, "[APP] ", "CPageOptionBackgroundAddImage::OnInitDialog()");
    m_initialised = true;
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    m_ok->setFont(m_font);
    m_cancel->setFont(m_font);
    const QImage fitted = m_picture != nullptr
                              ? fitImageToCutArea(*m_picture, QSize(kFitWidth, kFitHeight))
                              : QImage();
    if (fitted.isNull()) {
        // Remembered because m_initialised is already true: a later Run skips setup and would
        // otherwise show a dialog that has no crop window.
        m_initFailed = true;
        return false;
    }
    m_crop = new CCutImageDlg(this);
    m_crop->setObjectName(QStringLiteral("CropWindow"));
    const QSize canvas = m_canvas;
    // A page size with a side of 0 or less is answered with false and leaves size untouched.
    m_crop->SetPageSizeSource([canvas](QSize& size) {
        if (canvas.width() <= 0 || canvas.height() <= 0) return false;
        size = canvas;
        return true;
    });
    m_crop->setImage(fitted, true, false);
    // Centres the picture in the 818 x 640 area above the buttons: 800 x 600 lands at (9, 20), 400
    // x 600 at (209, 20).
    m_crop->setGeometry((818 - fitted.width()) / 2, (640 - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    setFixedSize(kClientWidth, kClientHeight);
    m_ok->setGeometry(619, 644, 86, 26);
    m_cancel->setGeometry(720, 644, 86, 26);
    m_crop->show();
    return true;
}

int CPageOptionBackgroundAddImage::Run() {
    if (!m_initialised && !OnInitDialog()) return IDCANCEL;
    if (m_initFailed) return IDCANCEL;
    return exec();
}

void CPageOptionBackgroundAddImage::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    if (!m_initialised) OnInitDialog();
}

bool CPageOptionBackgroundAddImage::GetCutImg() {
    ORVI_LOG(1, "[APP] ", "CPageOptionBackgroundAddImage::GetCutImg()");
    if (m_crop == nullptr || m_folder.isEmpty()) return false;
    if (m_crop->saveCutImage(m_folder, QString::fromLatin1(kFileName), 1) != 1) return false;
    done(IDOK);
    return true;
}

bool CPageOptionBackgroundAddImage::event(QEvent* e) {
    if (AnswerCutImageDoubleClick(e, [this] { return GetCutImg(); })) return true;
    return CKavelDialog::event(e);
}

void CPageOptionBackgroundAddImage::paintEvent(QPaintEvent*) {
    PaintCutImageDialogBackground(this, kSeparatorY);
}

bool CPageOptionBackgroundAddImage::HandleKey(int key) {
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With two buttons, forward and backward are the same step, so each of these keys
            // toggles. OK starts as current, so the first press moves to Cancel.
            m_okCurrent = !m_okCurrent;
            m_cancelCurrent = !m_okCurrent;
            (m_okCurrent ? m_ok : m_cancel)->setFocus();
            (m_okCurrent ? m_ok : m_cancel)->setDefault(true);
            return true;
        default:
            return false;
    }
}

void CPageOptionBackgroundAddImage::keyPressEvent(QKeyEvent* event) {
    if (HandleKey(event->key())) return;
    CKavelDialog::keyPressEvent(event);
}

bool CPageOptionBackgroundAddImage::eventFilter(QObject* watched, QEvent* event) {
    // The focused button would otherwise use these keys for Qt's own focus moves, and m_okCurrent
    // would no longer match the focus.
    if ((watched == m_ok || watched == m_cancel) && event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return CKavelDialog::eventFilter(watched, event);
}
