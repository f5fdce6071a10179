/*
 * Maps a note's template path to its plain variant by substring tables and runs the dialog that
 * asks which of the two to use. The first show runs OnInitDialog, which lays out the controls and
 * lets SetBtnImage create the two picture buttons. A click redraws both buttons through SetPicture
 * and records the choice in m_plainChosen; the event filter turns a double click into the same
 * choice plus acceptance. m_landscape steers the table lookup, the geometry and the picture sizes,
 * so it has to be set first.
 */
#include "Note/AddPageType.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <iterator>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"

namespace {

struct PlainRow {
    const char* lower;
    const char* upper;
    const char* plain;
    int picture;
};

// Tested in this order, as substrings of the note's template path.
constexpr PlainRow kPortraitRows[] = {
    {"anniversary.kvx", "Anniversary.kvx", "Template/template_plain/anniversary_plain.kvx", 1698},
    {"meetingnote.kvx", "Meetingnote.kvx", "Template/template_plain/meetingnote_plain.kvx", 1709},
    {"checklist.kvx", "CheckList.kvx", "Template/template_plain/checklist_plain.kvx", 1687},
    {"diary.kvx", "Diary.kvx", "Template/template_plain/diary_plain.kvx", 1688},
    {"recipe.kvx", "Recipe.kvx", "Template/template_plain/recipe_plain.kvx", 1695},
    {"travel.kvx", "Travel.kvx", "Template/template_plain/travel_plain.kvx", 1696},
    {"baby.kvx", "Baby.kvx", "Template/template_plain/baby_plain.kvx", 1706},
    {"movie.kvx", "Movie.kvx", "Template/template_plain/movie_plain.kvx", 1691},
    {"wine.kvx", "Wine.kvx", "Template/template_plain/wine_plain.kvx", 1697},
    {"magazine.kvx", "Magazine.kvx", "Template/template_plain/magazine_plain.kvx", 1702},
};
// Kept apart from the portrait rows because its name contains one of theirs:
// "landscape_meetingnote.kvx" also contains "meetingnote.kvx", so the result of searching one
// joint table would depend on the row order.
constexpr PlainRow kLandscapeRow = {"landscape_meetingnote.kvx", "Landscape_meetingnote.kvx",
                                    "Template/template_plain/landscape_meetingnote_plain.kvx",
                                    1704};

// The search is case-sensitive and accepts just the two listed spellings: "Diary.kvx" and
// "diary.kvx" match, "DIARY.KVX" does not. A plain file's own name does not match either, since
// "diary_plain.kvx" does not contain "diary.kvx".
bool Matches(const QString& uri, const PlainRow& row) {
    return uri.contains(QLatin1String(row.lower)) || uri.contains(QLatin1String(row.upper));
}

constexpr int kButtonTop = 227;
constexpr QSize kButtonSize(86, 26);

}  // namespace

// In portrait, a path ending in "diary.kvx" gives the diary_plain.kvx path and picture 1688. With
// landscape set the same path comes back unchanged with picture 0, because the portrait rows are
// not tried then.
CAddPageType::PlainVariant CAddPageType::PlainVariantOf(const QString& templateUri,
                                                        bool landscape) {
    if (landscape) {
        if (Matches(templateUri, kLandscapeRow))
            return {QLatin1String(kLandscapeRow.plain), kLandscapeRow.picture};
        return {templateUri, 0};
    }
    for (const PlainRow& row : kPortraitRows) {
        if (Matches(templateUri, row)) return {QLatin1String(row.plain), row.picture};
    }
    return {templateUri, 0};
}

int CAddPageType::HasPlainTemplate(const QString& templateUri) {
    if (Matches(templateUri, kLandscapeRow)) return 1;
    for (const PlainRow& row : kPortraitRows) {
        if (Matches(templateUri, row)) return 1;
    }
    return 0;
}

CAddPageType::CAddPageType(QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_plainLabel(new QLabel(this)),
      m_templateLabel(new QLabel(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("AddPageType"));
    m_plainLabel->setObjectName(QStringLiteral("PlainLabel"));
    m_templateLabel->setObjectName(QStringLiteral("TemplateLabel"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CAddPageType::~CAddPageType() = default;

// Call this before setTemplateUri, which reads m_landscape to pick the table, and before the first
// show, since the button positions are computed once there.
void CAddPageType::setOrientation(int orientation) {
    m_landscape = orientation;
}

void CAddPageType::setTemplateUri(const QString& templateUri) {
    const PlainVariant variant = PlainVariantOf(templateUri, m_landscape != 0);
    m_templatePath = variant.path;
    // Without a match the earlier picture number stays; it starts at 0, which FitBitmapCover draws
    // as a blank white area.
    if (variant.picture != 0) m_previewPicture = variant.picture;
}

QLabel* CAddPageType::Label(int id) const {
    if (id == IDC_PLAIN_LABEL) return m_plainLabel;
    if (id == IDC_TEMPLATE_LABEL) return m_templateLabel;
    return nullptr;
}

// The flag keeps the set-up to the first show. Running it again would create a second pair of
// picture buttons over the first.
void CAddPageType::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CAddPageType::OnInitDialog() {
    m_initialised = true;
    m_font = KavelDialogFont(QFont::Normal);
    setWindowTitle(KavelString(3392));
    m_plainLabel->setText(KavelString(3393));
    m_templateLabel->setText(KavelString(3394));
    for (QLabel* label : {m_plainLabel, m_templateLabel}) {
        label->setFont(m_font);
        label->setAlignment(Qt::AlignCenter);
    }
    setFixedSize(kClientWidth, kClientHeight);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    m_ok->setText(KavelString(59441));
    m_ok->setGeometry(QRect(QPoint(260, kButtonTop), kButtonSize));
    m_cancel->setText(KavelString(59442));
    m_cancel->setGeometry(QRect(QPoint(360, kButtonTop), kButtonSize));
    for (QPushButton* b : {m_ok, m_cancel}) b->setFont(m_font);
    // getSelectPlain also returns 0 before any choice, which a caller could not tell from
    // "Template"; the disabled button keeps IDOK from being sent in that state.
    m_ok->setEnabled(false);
    SetBtnImage();
}

QSize CAddPageType::PictureSize() const {
    return m_landscape != 0 ? QSize(166, 126) : QSize(126, 166);
}

void CAddPageType::SetBtnImage() {
    m_plainButton = new QPushButton(this);
    m_plainButton->setObjectName(QStringLiteral("PlainButton"));
    m_templateButton = new QPushButton(this);
    m_templateButton->setObjectName(QStringLiteral("TemplateButton"));
    if (m_landscape != 0) {
        // A QRect built from two points includes both corners: 40 to 209 is 170 wide and 40 to 169
        // is 130 high. That leaves two pixels on each side of the 166 by 126 picture and matches
        // the label's width of 170.
        m_plainButton->setGeometry(QRect(QPoint(40, 40), QPoint(209, 169)));
        m_templateButton->setGeometry(QRect(QPoint(260, 40), QPoint(429, 169)));
        m_plainLabel->setGeometry(40, 185, 170, 25);
        m_templateLabel->setGeometry(260, 185, 170, 25);
    } else {
        m_plainButton->setGeometry(QRect(QPoint(71, 20), QPoint(200, 189)));
        m_templateButton->setGeometry(QRect(QPoint(270, 20), QPoint(399, 189)));
        m_plainLabel->setGeometry(71, 195, 130, 25);
        m_templateLabel->setGeometry(270, 195, 130, 25);
    }
    for (QPushButton* b : {m_plainButton, m_templateButton}) {
        b->setIconSize(PictureSize());
        b->installEventFilter(this);
    }
    connect(m_plainButton, &QPushButton::clicked, this, [this] { OnBnClickedButtonPlain(); });
    connect(m_templateButton, &QPushButton::clicked, this, [this] { OnBnClickedMfcbutton1(); });
    SetPicture(m_plainButton, PlainPicture(), false);
    SetPicture(m_templateButton, m_previewPicture, false);
    // Children created while their parent is already being shown stay hidden until show is called
    // on them.
    m_plainButton->show();
    m_templateButton->show();
}

int CAddPageType::PlainPicture() const {
    return m_landscape != 0 ? kPlainPictureLandscape : kPlainPicturePortrait;
}

QImage CAddPageType::FitBitmapCover(int pictureId, QSize size, bool selected) {
    QImage bitmap(size, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage picture =
        pictureId > 0 ? LoadPngResourceImage(static_cast<unsigned>(pictureId)) : QImage();
    if (!picture.isNull()) {
        // When selected, the target starts at (1, 1) and is one pixel smaller each way: a 126 by
        // 166 picture is drawn 125 by 165, with a white line left at the left and top.
        const QRect target = selected ? QRect(1, 1, size.width() - 1, size.height() - 1)
                                      : QRect(0, 1, size.width(), size.height());
        painter.drawImage(target, picture);
    }
    if (selected) {
        const QImage frame = LoadPngResourceImage(kSelectionFrame);
        if (!frame.isNull()) {
            painter.drawImage(QRect(QPoint(0, 0), size), frame);
        } else {
            // Without the frame's picture the choice still shows.
            painter.setPen(QColor(0x3A, 0x8E, 0xE6));
            // A one pixel pen draws the right and bottom edges one pixel past the rectangle's
            // size; without the adjustment they would fall outside the image.
            painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
        }
    }
    return bitmap;
}

void CAddPageType::SetPicture(QPushButton* button, int pictureId, bool selected) {
    // The picture buttons are null until the first show, and the public click handlers can be
    // called before that.
    if (button == nullptr) return;
    button->setIcon(QIcon(QPixmap::fromImage(FitBitmapCover(pictureId, PictureSize(), selected))));
}

void CAddPageType::OnBnClickedButtonPlain() {
    SetPicture(m_templateButton, m_previewPicture, false);
    SetPicture(m_plainButton, PlainPicture(), true);
    m_plainChosen = true;
    m_ok->setEnabled(true);
    update();
}

void CAddPageType::OnBnClickedMfcbutton1() {
    SetPicture(m_plainButton, PlainPicture(), false);
    SetPicture(m_templateButton, m_previewPicture, true);
    m_plainChosen = false;
    m_ok->setEnabled(true);
    update();
}

// The type is tested before the cast, since the filter receives all kinds of events. The click
// handler runs first so that the choice is stored when done ends the dialog.
bool CAddPageType::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_plainButton) {
            OnBnClickedButtonPlain();
            done(IDOK);
            return true;
        }
        if (watched == m_templateButton) {
            OnBnClickedMfcbutton1();
            done(IDOK);
            return true;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

// Returning true tells Qt that the Tab key was dealt with, so the focus stays where it is.
bool CAddPageType::focusNextPrevChild(bool next) {
    if (!m_ok->isEnabled()) return true;
    return CKavelDialog::focusNextPrevChild(next);
}

void CAddPageType::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, kSeparatorY, width(), 1), QColor::fromRgba(kSeparatorColour));
}
