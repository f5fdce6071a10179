#include "Note/NotePenButton.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "orvi/CGdiPlusBitmapResource.h"

namespace {

struct FacePictures {
    int id;
    unsigned normal;
    unsigned hover;
    unsigned pressed;
};

const FacePictures kFacePictures[] = {
    {32912, 3633, 3634, 3635}, {32913, 3637, 3638, 3639}, {32914, 3640, 3641, 3642},
    {32915, 3643, 3644, 3645}, {32916, 3646, 3647, 3648}, {32917, 3864, 3863, 3862},
    {32918, 3859, 3856, 3855}, {32919, 3858, 3857, 3854}, {32930, 3730, 3729, 3728},
};

enum Face { kFaceNormal, kFaceHover, kFacePressed, kFaceDisabled };

// Where the preview's stroke goes (right and bottom exclusive).
constexpr int kStrokeLeft = 0;
constexpr int kStrokeTop = 6;
constexpr int kStrokeRight = 168;
constexpr int kStrokeBottom = 43;

}  // namespace

CNotePenButton::CNotePenButton(QWidget* parent) : CSelectButton(parent) {}

CNotePenButton::~CNotePenButton() = default;

bool CNotePenButton::LoadImagesForId() {
    for (const FacePictures& row : kFacePictures) {
        if (row.id != m_nCtrlId) continue;
        m_faces[kFaceNormal] = KavelPicture(row.normal);
        m_faces[kFaceHover] = KavelPicture(row.hover);
        m_faces[kFacePressed] = KavelPicture(row.pressed);
        InvalidatePrepared();
        update();
        return true;
    }
    return false;
}

void CNotePenButton::InvalidatePreview() {
    m_cachedPreview = QImage();
    InvalidatePrepared();
    update();
}

void CNotePenButton::SetListener(INotePenButtonListener* listener) {
    m_listener = listener;
    InvalidatePreview();
}

QRect CNotePenButton::AddMarkRect() const {
    return QRect(width() - 15, 2, 13, 13);
}

int CNotePenButton::TakeAddMarkClicked() {
    const int clicked = m_addMarkClicked;
    m_addMarkClicked = 0;
    return clicked;
}

const QImage* CNotePenButton::PictureOf(int which) const {
    if (which < 0 || which > 3 || m_faces[which] == nullptr) return nullptr;
    return m_faces[which]->GetGdiplusBitmap();
}

QImage CNotePenButton::Compose(int state) {
    const QSize size = this->size();
    if (size.isEmpty()) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor::fromRgba(kFaceBackground));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage* face = nullptr;
    switch (state) {
        case kHover:
            face = PictureOf(kFaceHover);
            break;
        case kPressed:
            face = PictureOf(kFacePressed);
            break;
        case kDisabled:
            face = PictureOf(kFaceDisabled);
            break;
        default:
            face = PictureOf(m_bChecked != 0 ? kFacePressed : kFaceNormal);
            break;
    }
    if (face != nullptr && !face->isNull()) painter.drawImage(QRect(QPoint(0, 0), size), *face);
    if (m_nCtrlId == kPreviewId) DrawPreviewOverlay(painter);
    return out;
}

void CNotePenButton::DrawMagicPenPreview(QPainter& painter) {
    const float size10 = m_listener->GetCurrentPenSize() * 10.0f;
    int alpha = m_listener->GetCurrentPenAlpha();
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> picture = KavelPicture(kMagicPenPicture);
    const QImage* image = picture != nullptr ? picture->GetGdiplusBitmap() : nullptr;
    if (image != nullptr && !image->isNull() && std::isfinite(size10)) {
        // The picture keeps its width; its height follows the size, within the button.
        const float scaled = size10 / 25.0f;
        const int height = scaled <= 0.0f ? 0 : (scaled >= 1000.0f ? 1000 : int(scaled));
        const int x = (m_cachedPreview.width() - image->width()) / 2;
        const int y = m_cachedPreview.height() / 2 - height / 2;
        if (height > 0) painter.drawImage(QRect(x, y, image->width(), height), *image);
    }
    // The more transparent the pen, the paler the picture.
    QColor veil = QColor::fromRgba(kFaceBackground);
    veil.setAlpha(255 - alpha);
    painter.fillRect(m_cachedPreview.rect(), veil);
}

void CNotePenButton::DrawPreviewOverlay(QPainter& painter) {
    if (m_cachedPreview.isNull() && !size().isEmpty()) {
        m_cachedPreview = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_cachedPreview.fill(Qt::transparent);
        if (m_listener != nullptr) {
            QPainter preview(&m_cachedPreview);
            preview.setRenderHint(QPainter::Antialiasing);
            if (m_listener->GetCurrentPenName() != QLatin1String("MagicPen"))
                m_listener->DrawPenPreview(&preview, kStrokeLeft, kStrokeTop, kStrokeRight,
                                           kStrokeBottom);
            else
                DrawMagicPenPreview(preview);
        }
    }
    painter.drawImage(0, 0, m_cachedPreview);

    // The size-level badge in the top-left corner.
    std::unique_ptr<Orvi::CGdiPlusBitmapResource> badge = KavelPicture(kBadgePicture);
    const QImage* badgeImage = badge != nullptr ? badge->GetGdiplusBitmap() : nullptr;
    if (badgeImage != nullptr && !badgeImage->isNull()) {
        const QSize badgeSize = badgeImage->size();
        painter.fillRect(QRect(QPoint(0, 0), badgeSize), Qt::white);
        painter.drawImage(0, 0, *badgeImage);
        QFont font = UiLogFont;
        font.setPixelSize(9);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const int level = m_listener != nullptr ? m_listener->GetCurrentPenSizeLevel() : 0;
        painter.drawText(QRect(QPoint(0, -2), badgeSize), Qt::AlignCenter, QString::number(level));
    }

    std::unique_ptr<Orvi::CGdiPlusBitmapResource> mark = KavelPicture(kAddMarkPicture);
    const QImage* markImage = mark != nullptr ? mark->GetGdiplusBitmap() : nullptr;
    if (markImage != nullptr && !markImage->isNull())
        painter.drawImage(QRect(width() - 15, 2, 13, 13), *markImage);
}

void CNotePenButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_addMarkClicked = 0;
        m_addMarkPressed = AddMarkRect().contains(event->position().toPoint()) ? 1 : 0;
    }
    CSelectButton::mousePressEvent(event);
}

void CNotePenButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_addMarkClicked =
            AddMarkRect().contains(event->position().toPoint()) && m_addMarkPressed != 0 ? 1 : 0;
        m_addMarkPressed = 0;
    }
    CSelectButton::mouseReleaseEvent(event);
}
