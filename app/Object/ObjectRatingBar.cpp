/*
 * Shows a stored rating as a row of five stars, lets clicks change it and writes it back as text
 * together with a matching picture. The first show runs OnInitDialog, which reads the rating
 * through the target and builds the stars only for a rating object. Star clicks change just
 * m_rating and the pictures in the dialog; the object is written in ApplyRating, reached from OK
 * or a double click. The target is not owned and must be set before the dialog is shown and
 * outlive its run.
 */
#include "Object/ObjectRatingBar.h"

#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPushButton>
#include <QRect>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "Object/AssetPaths.h"
#include "Object/ObjectDrawButton.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kRatingLog = "[APP] ";
constexpr double kMaxRating = 5.0;
enum StarPicture : int { kStarEmpty = 0, kStarFull = 1, kStarHalf = 2 };

}  // namespace

bool ParseStoredRating(const QString& text, double& rating) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The finite test is needed beside the range test: every comparison with NaN is false, so the
    // range alone would let it through. On failure the caller's rating is left unchanged. An
    // accepted "3.7" doubles to 7.4, floors to 7 and becomes 3.5; adding 0.0 turns a negative zero
    // into plain zero.
    if (!ok || !std::isfinite(value) || value < 0.0 || value > kMaxRating) return false;
    // Half steps only, so the stars shown and the picture stored always agree.
    rating = std::floor(value * 2.0) / 2.0 + 0.0;
    return true;
}

// For 3.5 the whole part is 3, so stars 0 to 2 are full, star 3 is half and star 4 is empty. The
// exact comparison with 0.5 holds because ratings are kept to half steps, which a double
// represents exactly.
int StarPictureFor(double rating, int star) {
    const int whole = static_cast<int>(rating);
    const bool half = rating - whole == 0.5;
    if (star < whole) return kStarFull;
    if (star == whole && half) return kStarHalf;
    return kStarEmpty;
}

CObjectRatingBar::CObjectRatingBar(QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent), m_ok(new QPushButton(this)) {
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
}

CObjectRatingBar::~CObjectRatingBar() = default;

void CObjectRatingBar::showEvent(QShowEvent* event) {
    // Without this guard a later show, or one after a direct OnInitDialog call, would build a
    // second row of stars.
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CObjectRatingBar::OnInitDialog() {
    ORVI_LOG(1, kRatingLog, "CObjectRatingBar::OnInitDialog()");
    m_initialised = true;
    if (m_target != nullptr) m_target->hideObjectPanel();
    setWindowTitle(KavelString(59459));
    m_ok->setText(KavelString(59441));
    QFont font = KavelDialogFont(QFont::Normal);
    font.setPixelSize(16);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_ok->text());
    QString stored;
    if (m_target != nullptr && m_target->getRatingBarOorData(stored) && !stored.isEmpty())
        m_hasRating = ParseStoredRating(stored, m_rating);
    if (!m_hasRating) m_rating = 0;
    if (m_target != nullptr) {
        m_objectType = m_target->objectType();
        if (m_objectType == kRatingObjectType) BuildStarButtons();
    }
    // Placed after the stars are built, because building them fixes the dialog's width. The button
    // is 48 pixels wider than its text and ends 2 pixels short of the dialog's right edge.
    m_ok->setGeometry(width() - textWidth - 50, 95, textWidth + 48, 25);
    for (CObjectDrawButton* star : m_stars) star->setCursor(Qt::PointingHandCursor);
}

void CObjectRatingBar::BuildStarButtons() {
    QStringList pictures;
    for (int i = 0; i < kStars; ++i)
        pictures << GetRatingStarButtonPath(m_hasRating ? StarPictureFor(m_rating, i) : kStarEmpty);
    CreateStarButtons(pictures, 0, 0, kStarGap, kStarMargin);
}

void CObjectRatingBar::CreateStarButtons(const QStringList& pictures, int width, int height,
                                         int gap, int margin) {
    int lastHeight = 0;
    int sum = 0;
    for (int i = 0; i < kStars && i < pictures.size(); ++i) {
        auto* star = new CObjectDrawButton(QString(), pictures[i], GetPopupPressImagePath());
        int w = width;
        int h = height;
        // Zero for both sizes means each button takes the size of its own picture;
        // BuildStarButtons relies on this.
        if (w == 0 && h == 0) {
            const QSize size = LoadBoundedPicture(pictures[i]).size();
            w = std::max(size.width(), 0);
            h = std::max(size.height(), 0);
        }
        // With 20-pixel stars and a gap of 5, the left edges fall at 5, 30, 55, 80 and 105.
        const int left = i * w + (i + 1) * gap;
        // The bottom edge sits at the picture's height, so the button is margin shorter.
        const QRect rect(left, margin, w, std::max(h - margin, 0));
        star->Create(rect, this, kFirstStarId + i);
        star->SetHalfMode(true);
        // The captured i equals the star's place in m_stars, since buttons are appended in the
        // same order; OnStar uses it as the index.
        connect(star, &QAbstractButton::clicked, this, [this, i] { OnStar(i); });
        m_stars.push_back(star);
        sum += star->width() + gap;
        lastHeight = star->height();
    }
    setFixedSize(sum + gap + 6, 2 * margin + 28 + lastHeight + 40);
}

void CObjectRatingBar::OnStar(int index) {
    if (index < 0 || index >= m_stars.size()) return;
    m_chosenStar = index + 1;
    CObjectDrawButton* clicked = m_stars[index];
    // A double click stores m_rating as it stands, without working it out again from this click.
    // It closes with IDCANCEL although the rating was stored, so a caller can't read that result
    // as "nothing changed".
    if (clicked->IsDoubleClicked()) {
        ApplyRating();
        done(IDCANCEL);
        return;
    }
    // For index 2 the left half gives 2.5 and the right half 3.0. All the stars are redrawn below,
    // since a lower rating must also empty those to the right.
    m_rating = index + (clicked->IsLeftHalf() ? 0.5 : 1.0);
    for (int k = 0; k < m_stars.size(); ++k) {
        CObjectDrawButton* star = m_stars[k];
        star->SetImageFile(GetRatingStarButtonPath(StarPictureFor(m_rating, k)), star->width(),
                           star->height());
    }
}

// OK stores even when no star was pressed: a rating that could not be read was set to 0, and is
// then written as "0.000000".
void CObjectRatingBar::accept() {
    ApplyRating();
    done(IDOK);
}

void CObjectRatingBar::ApplyRating() {
    // The picture shows twice the rating in half stars, the text the same rating.
    const int halves = static_cast<int>(std::lround(m_rating * 2.0));
    const QString text = QString::asprintf("%f", halves / 2.0);
    Orvi::Bitmap* bitmap = ObjectUtil::loadBitmap(GetRatingImagePath(halves));
    // The picture is loaded before anything is written, so a failed load leaves the object's old
    // text and old picture together.
    if (bitmap == nullptr) {
        ORVI_LOG(0, kRatingLog, "CObjectRatingBar: the rating picture %d could not be loaded",
                 halves);
        return;
    }
    if (m_target != nullptr) {
        m_target->setRatingBarOorData(text);
        m_target->changeImage(bitmap, 0);
    }
    ObjectUtil::destroyBitmap(bitmap);
}
