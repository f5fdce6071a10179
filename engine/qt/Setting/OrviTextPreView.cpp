/*
 * Draws a fixed sample text over a panel background, with the font, size, colour and slant set
 * beforehand. The settings sit in one OrviTextPreViewBody that Construct allocates; until then
 * setters do nothing, getters give 0 or false and OnDraw returns at once. Setters store values and
 * request no repaint, so a change shows at the next OnDraw. OnDraw takes its background from
 * SettingPicture and a font file's family from FamilyOfFile, and both keep what they loaded
 * between paints.
 */
#include "orvi/OrviTextPreView.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "Setting/SettingPanel.h"
#include "orvi/OrviFont.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

// SetPreviewTextSkewX stores this very constant and the getter compares with it, so the exact
// float comparison holds.
constexpr float kSkew = -0.3f;
// The family drawn with when no typeface is set (and the one "Arial" and "Segoe UI" stand for).
constexpr const char* kPreviewFamily = "DejaVu Sans";
constexpr const char16_t* kSampleText = u"ABC abc \u03b1\u03b2\u03b3\u03b4";
constexpr unsigned kSidePanelTile = 5040;
constexpr unsigned kSidePanelLeft = 5041;
constexpr unsigned kSidePanelRight = 5042;
constexpr int kRightEdgeInset = 25;

// The family name Qt knows a font file by, registered once per path; empty when the file holds
// no font Qt can read.
QString FamilyOfFile(const QString& path) {
    static QHash<QString, QString> families;
    auto it = families.constFind(path);
    if (it != families.constEnd()) return *it;
    const int id = QFontDatabase::addApplicationFont(path);
    const QString family = id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    // A failed path is stored too, with an empty name, so an unreadable file is not tried again at
    // every paint.
    families.insert(path, family);
    return family;
}

}  // namespace

struct OrviTextPreViewBody {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int direction = 0;
    // Laid out as 0xAARRGGBB, so the default is opaque red.
    uint32_t color = 0xFFFF0000u;
    float textSize = 10.0f;
    bool bold = false;
    bool italic = false;
    // Minus zero compares equal to zero, so GetTextStyle leaves the slant bit clear by default.
    float skewX = -0.0f;
    bool underline = false;
    // The typeface's font file, kept by value; empty for the default family.
    QString typefacePath;
};

OrviTextPreView::OrviTextPreView() = default;
// Defaulted here, after OrviTextPreViewBody is complete, because destroying m_impl may need the
// full type.
OrviTextPreView::~OrviTextPreView() = default;

bool OrviTextPreView::Construct() {
    // A second call fails and leaves the settings made so far untouched.
    if (m_impl) return false;
    m_impl.reset(new (std::nothrow) OrviTextPreViewBody());
    return m_impl != nullptr;
}

void OrviTextPreView::SetPosition(int x, int y, int width, int height) {
    if (!m_impl) return;
    m_impl->x = x;
    m_impl->y = y;
    m_impl->width = width;
    m_impl->height = height;
}

void OrviTextPreView::SetPreviewTextColor(int argb) {
    if (m_impl) m_impl->color = static_cast<uint32_t>(argb);
}

int OrviTextPreView::GetPreviewTextColor() {
    return m_impl ? static_cast<int>(m_impl->color) : 0;
}

void OrviTextPreView::SetPreviewTextSize(float size) {
    // NaN and infinities are dropped and the former size stays. A finite size is stored as given
    // and limited in OnDraw, so the getter can return 50000 while the text is drawn at 16384.
    if (m_impl && std::isfinite(size)) m_impl->textSize = size;
}

float OrviTextPreView::GetPreviewTextSize() {
    return m_impl ? m_impl->textSize : 0.0f;
}

void OrviTextPreView::SetPreviewBold(bool bold) {
    if (m_impl) m_impl->bold = bold;
}

bool OrviTextPreView::GetPreviewBold() {
    return m_impl && m_impl->bold;
}

void OrviTextPreView::SetPreviewItalic(bool italic) {
    if (m_impl) m_impl->italic = italic;
}

bool OrviTextPreView::GetPreviewItalic() {
    return m_impl && m_impl->italic;
}

void OrviTextPreView::SetPreviewUnderLine(bool underline) {
    if (m_impl) m_impl->underline = underline;
}

bool OrviTextPreView::GetPreviewUnderLine() {
    return m_impl && m_impl->underline;
}

void OrviTextPreView::SetPreviewTextSkewX(bool skew) {
    if (m_impl) m_impl->skewX = skew ? kSkew : 0.0f;
}

bool OrviTextPreView::GetPreviewTextSkewX() {
    return m_impl && m_impl->skewX == kSkew;
}

void OrviTextPreView::SetPreviewDrection(int direction) {
    if (m_impl) m_impl->direction = direction;
}

int OrviTextPreView::GetPreviewDrection() {
    return m_impl ? m_impl->direction : 0;
}

void OrviTextPreView::SetPreviewTypeface(FontFamily* typeface) {
    if (!m_impl) return;
    // The path is taken out at once and the pointer is not kept; null goes back to the default
    // family.
    m_impl->typefacePath = typeface ? SdkUtils::String::Set(typeface->GetPath()) : QString();
}

uint8_t OrviTextPreView::GetTextStyle() {
    if (!m_impl) return 0;
    // Bold is 1, slant 2 and underline 4, so bold with underline gives 5. The slant bit follows
    // skewX, not the italic flag.
    uint8_t style = 0;
    if (m_impl->bold) style |= 1;
    if (m_impl->skewX != 0) style |= 2;
    if (m_impl->underline) style |= 4;
    return style;
}

void OrviTextPreView::OnDraw(QPainter* painter) {
    if (!m_impl || !painter) return;
    const OrviTextPreViewBody& v = *m_impl;
    painter->save();

    // The panel's background: the tile repeated between the two edges, each as tall as the
    // area plus 10.
    const qreal panelHeight = qreal(v.y) + v.height + 10;
    if (const QImage* tile = SettingPicture(kSidePanelTile)) {
        const QImage& image = *tile;
        const int step = image.width();
        // Tiles past the painter's device are not drawn: a huge width costs no time.
        const int64_t end =
            std::min<int64_t>(int64_t{v.width} - step, int64_t{painter->device()->width()} + step);
        // A step of 0 would never advance x. With a width of 1,000,000, a device 800 wide and a
        // tile of 10, end is 810 and the last tile starts at 800.
        if (step > 0)
            for (int64_t x = step; x < end; x += step)
                painter->drawImage(QRectF(qreal(x), v.y, step, panelHeight), image);
    }
    // The edges come after the tiles because they cover the tiles' ends.
    if (const QImage* left = SettingPicture(kSidePanelLeft)) {
        const QImage& image = *left;
        painter->drawImage(QRectF(v.x, v.y, image.width(), panelHeight), image);
    }
    if (const QImage* right = SettingPicture(kSidePanelRight)) {
        const QImage& image = *right;
        painter->drawImage(
            QRectF(qreal(v.width) - kRightEdgeInset, v.y, image.width(), panelHeight), image);
    }

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QFont font(kPreviewFamily);
    if (!v.typefacePath.isEmpty()) {
        const QString family = FamilyOfFile(v.typefacePath);
        // A file without a readable family leaves the default one in place.
        if (!family.isEmpty()) font.setFamily(family);
    }
    // Qt sizes fonts in whole pixels; sizes below one pixel draw at one.
    const float pixels = v.textSize < 1 ? 1.0f : (v.textSize > 16384 ? 16384.0f : v.textSize);
    // The limits come before the rounding, so the int cast cannot overflow and Qt always gets a
    // positive size; 0.2 becomes 1 and 10.5 becomes 11.
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setBold(v.bold);
    font.setItalic(v.italic);
    font.setUnderline(v.underline);
    painter->setFont(font);
    // fromRgba keeps the alpha byte, which the QColor constructor from a QRgb would ignore.
    painter->setPen(QColor::fromRgba(v.color));

    // Halves are whole numbers: height 101 at y 20 puts the centre at 70. The sum is made in 64
    // bits so that large values cannot overflow.
    const QPointF origin(qreal(v.width / 2), qreal(int64_t{v.height / 2} + v.y));
    // The shear moves each point by skewX times its y, and the shift after it adds 30 at a skew of
    // -0.3. The two cancel at y 100; text centred at y 70 lands 30 - 21 = 9 to the right. With no
    // skew neither call moves anything.
    painter->shear(v.skewX, 0);
    painter->translate(-v.skewX * 100, 0);
    // Centred on the origin both ways, never clipped.
    const qreal reach = 4.0 * pixels + 1000;
    painter->drawText(QRectF(origin.x() - reach, origin.y() - reach, 2 * reach, 2 * reach),
                      Qt::AlignCenter | Qt::TextDontClip, QString::fromUtf16(kSampleText));
    // Undoes the shear, shift, font, pen and hints, so the caller's painter is as it was.
    painter->restore();
}

}  // namespace Orvi
