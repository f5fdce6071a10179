/*
 * Shows the picture file at m_path with two buttons that end the dialog. The file is read again
 * for each paint and each PictureRect call, so nothing of it is cached and a new path needs no
 * reload step.
 */
#include "Object/ObjectGoogleMapsCapturePreviewDlg.h"

#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QSize>

#include "Object/MapPage/MapCaptureFrame.h"

namespace {

// A capture is far smaller; a file claiming more is not decoded.
constexpr int kMaxSide = 8192;

QImage LoadPicture(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    // The size is checked before decoding; a picture whose size the reader cannot tell is refused
    // too.
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) return QImage();
    return reader.read();
}

}  // namespace

CObjectGoogleMapsCapturePreviewDlg::CObjectGoogleMapsCapturePreviewDlg(QWidget* parent)
    : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("ObjectGoogleMapsCapturePreviewDlg"));
    setWindowTitle(KavelString(3562));
    setFixedSize(kClientWidth, kClientHeight);
    QFont font;
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    m_ok = new QPushButton(KavelString(59441), this);
    m_retake = new QPushButton(KavelString(3560), this);
    for (QPushButton* b : {m_ok, m_retake}) b->setFont(font);
    m_ok->setGeometry(kClientWidth - 196, kClientHeight - 38, 86, 26);
    m_retake->setGeometry(kClientWidth - 100, kClientHeight - 38, 86, 26);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    // Ends with IDCANCEL directly, because reject() would end with kClosed and the caller could
    // not tell a retake from a closed window.
    connect(m_retake, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

QRect CObjectGoogleMapsCapturePreviewDlg::PictureRect() const {
    const QImage picture = LoadPicture(m_path);
    if (picture.isNull()) return QRect();
    const map_preview::Size s = map_preview::Fit(picture.width(), picture.height());
    // The picture's middle stays at y 346: a fitted size of 400 x 300 gives x 141 and y 196.
    // paintEvent repeats this formula, so change both together.
    return QRect((width() - s.width) / 2, 346 - s.height / 2, s.width, s.height);
}

void CObjectGoogleMapsCapturePreviewDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Loaded at every paint, as the file may change between showings.
    const QImage picture = LoadPicture(m_path);
    // The background is already filled, so a file that does not load leaves a plain window.
    if (picture.isNull()) return;
    const map_preview::Size s = map_preview::Fit(picture.width(), picture.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect((width() - s.width) / 2, 346 - s.height / 2, s.width, s.height),
                      picture);
}
