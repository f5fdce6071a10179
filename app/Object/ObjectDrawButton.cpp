/*
 * Keeps a picture button's look in an off-screen canvas. The mouse handlers change m_look,
 * RenderImage redraws the canvas from the loaded pictures, and paintEvent only copies it, so a new
 * picture or look shows only after RenderImage. The constructor just stores the paths; Create or
 * SetImageFile has to run before there is a canvas to paint.
 */
#include "Object/ObjectDrawButton.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSize>

namespace {

// Pictures larger than this on a side, or in all, are refused before decoding.
constexpr int kPictureMaxSide = 30000;
constexpr qint64 kPictureMaxPixels = qint64(1) << 28;
// At four bytes a pixel the largest accepted picture, 2^28 pixels, takes exactly these 1024 MB.
constexpr int kPictureAllocationMb = 1024;

}  // namespace

QImage LoadBoundedPicture(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    QImageReader reader(path);
    reader.setAllocationLimit(kPictureAllocationMb);
    const QSize size = reader.size();
    // The reader's size is known before decoding. Both limits count: 20000 x 20000 passes the side
    // check, but its 400,000,000 pixels exceed 268,435,456. A picture whose size the reader cannot
    // tell goes on to the check after read().
    if (size.isValid() && (size.width() > kPictureMaxSide || size.height() > kPictureMaxSide ||
                           qint64(size.width()) * size.height() > kPictureMaxPixels))
        return {};
    QImage image = reader.read();
    if (image.width() > kPictureMaxSide || image.height() > kPictureMaxSide) return {};
    return image;
}

CObjectDrawButton::CObjectDrawButton(const QString& name, const QString& imagePath,
                                     const QString& underlayPath, QWidget* parent)
    : QAbstractButton(parent), m_name(name), m_imagePath(imagePath), m_underlayPath(underlayPath) {}

bool CObjectDrawButton::Create(const QRect& rect, QWidget* parent, int id) {
    // setParent hides the widget, so show() has to follow at the end.
    setParent(parent);
    setGeometry(rect);
    m_id = id;
    m_image = LoadBoundedPicture(m_imagePath);
    m_underlay = LoadBoundedPicture(m_underlayPath);
    m_canvas = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    m_look = kLookImage;
    RenderImage();
    show();
    return true;
}

void CObjectDrawButton::SetImageFile(const QString& path, int width, int height) {
    m_imagePath = path;
    m_image = LoadBoundedPicture(path);
    m_canvas = QImage(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
    RenderImage();
}

void CObjectDrawButton::RenderImage() {
    if (!m_canvas.isNull()) {
        QPainter painter(&m_canvas);
        const QRect client = rect();
        painter.fillRect(client, Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_look == kLookPressed && !m_underlay.isNull()) painter.drawImage(client, m_underlay);
        if (!m_image.isNull()) painter.drawImage(client, m_image);
    }
    update();
}

void CObjectDrawButton::paintEvent(QPaintEvent*) {
    if (m_canvas.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_canvas);
}

void CObjectDrawButton::RecordHalf(int x) {
    m_leftHalf = x <= width() / 2;
}

void CObjectDrawButton::mousePressEvent(QMouseEvent* event) {
    if (m_halfMode) {
        RecordHalf(event->position().toPoint().x());
    } else {
        m_look = kLookPressed;
        RenderImage();
    }
    m_doubleClicked = false;
    QAbstractButton::mousePressEvent(event);
}

void CObjectDrawButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_halfMode) {
        RecordHalf(event->position().toPoint().x());
    } else {
        m_look = kLookImage;
        RenderImage();
    }
    // The base class emits clicked from inside this call, so the half and the look are set before
    // it.
    QAbstractButton::mouseReleaseEvent(event);
}

void CObjectDrawButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click holds the button like a press but keeps the flag.
    m_doubleClicked = true;
    // This goes to the base handler because the class's own press handler would clear the flag
    // before the second release emits its click.
    QAbstractButton::mousePressEvent(event);
}
