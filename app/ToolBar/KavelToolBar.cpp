/*
 * Runs a toolbar of five fixed buttons followed by a row of buttons that the user's options name.
 * Create paints the button pictures, captions included, into members and places the fixed buttons;
 * addMyMenu then fills the space to their right and is run again on each resize after the first
 * build. The buttons point into those member pictures, so the pictures must outlive them. Clicks
 * come back through OnButtonCommand to the signal and the command target, and OnUpdateCmdUI asks
 * that target which buttons are enabled. One event filter watches the toolbar and its buttons.
 */
#include "ToolBar/KavelToolBar.h"

#include <QAbstractEventDispatcher>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/NoteOptions.h"
#include "Common/SelectButton.h"
#include "ToolBar/MyMenu.h"
#include "ToolBar/MyMenuButton.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Pictures of the toolbar's resources.
constexpr unsigned kBackgroundNormal = 1834;
constexpr unsigned kBackgroundHover = 1833;
constexpr unsigned kBackgroundPressed = 1835;
// Left edge, one-column middle and right edge, in the order DrawFrame reads them.
constexpr unsigned kFrameA[3] = {1886, 1887, 1888};
constexpr unsigned kFrameB[3] = {1889, 1890, 1891};
constexpr unsigned kNewIcon = 1848, kNewDisabledIcon = 1885;
constexpr unsigned kSaveIcon = 1896, kSaveDisabledIcon = 1912;
constexpr unsigned kSaveAllIcon = 3736, kSaveAllDisabledIcon = 3737;
// The animation's pictures have consecutive ids: frame i is 1836 + i.
constexpr unsigned kSyncFirstIcon = 1836;
// Caption strings of the fixed buttons.
constexpr int kNewName = 59595, kSaveName = 2239, kSaveAllName = 3727, kSyncName = 151;

// Extra width of a text button beside its caption.
constexpr int kNewExtra = 36, kTextExtra = 39, kSyncExtra = 41;
// Gaps before a row button and before a separator.
constexpr int kButtonGap = 9, kSeparatorGap = 7;

const QColor kCaptionColour(0, 0, 0);
const QColor kDisabledCaptionColour(0xC0, 0xC0, 0xC0);
const QColor kToolBarBackground(228, 243, 250);
const QColor kToolBarLine(189, 196, 201);

// The ids the main frame may switch directly.
bool IsDirectlySwitchable(int id) {
    return (id >= 32991 && id <= 32993) || id == 32997 || id == 32998 || id == 33000 ||
           (id >= 33003 && id <= 33006);
}

// Measuring and painting both use this font. If they differed, the button widths would no longer
// fit their captions.
QFont CaptionFont() {
    QFont font = UiLogFont;
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace

// Only names and picture ids are set here; the pictures and fixed buttons wait for Create.
CKavelToolBar::CKavelToolBar() {
    ORVI_LOG(0, kLogPrefix, "CKavelToolBar()");
    for (int i = 0; i < MyMenuCatalogue::kEntryCount; ++i)
        m_aMyMenuName[i] = MyMenuCatalogue::EntryName(i);
    for (int i = 0; i < kSyncFrames; ++i) m_aSyncIcon[i] = kSyncFirstIcon + i;
}

CKavelToolBar::~CKavelToolBar() {
    ORVI_LOG(0, kLogPrefix, "~CKavelToolBar()");
    // This hides the row buttons and puts off their deletion; the loop at the end deletes them
    // now, while the pictures still exist.
    removeMyMenu();
    // The buttons borrow this toolbar's pictures: they go before the pictures do.
    delete m_pNewArrowButton;
    delete m_newButton;
    delete m_saveButton;
    delete m_saveAllButton;
    delete m_syncButton;
    // A copy of the list, because each deletion takes the child out of children().
    const QObjectList remaining = children();
    for (QObject* child : remaining)
        if (qobject_cast<CPictureButton*>(child)) delete child;
}

QImage CKavelToolBar::LoadToolBarPicture(unsigned id) {
    return LoadPngResourceImage(id);
}

// Read from the options at each call, so a changed list shows at the next addMyMenu. Without
// options the row is empty.
QStringList CKavelToolBar::MyMenuList() const {
    return NoteOptions() ? NoteOptions()->m_myMenuList : QStringList();
}

// Builds everything except the row. The order matters: backgrounds and frames first, because every
// picture is painted from them, then the pictures, whose widths place the buttons. Without a
// parent nothing is built and the result is false.
bool CKavelToolBar::Create(QWidget* parent) {
    ORVI_LOG(0, kLogPrefix, "OnCreate()");
    if (parent == nullptr) return false;
    setParent(parent);
    // Qt no longer clears the area before painting, so paintEvent has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(31);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The toolbar filters its own events too, so the Tab rule in eventFilter also covers clicks
    // beside the buttons.
    installEventFilter(this);

    m_background[0] = LoadToolBarPicture(kBackgroundNormal);
    m_background[1] = LoadToolBarPicture(kBackgroundHover);
    m_background[2] = LoadToolBarPicture(kBackgroundPressed);
    for (int i = 0; i < 3; ++i) {
        m_frameA[i] = LoadToolBarPicture(kFrameA[i]);
        m_frameB[i] = LoadToolBarPicture(kFrameB[i]);
    }
    initMyMenu();

    int captionWidth = 0;
    qreal captionHeight = 0;
    MeasureCaption(KavelString(kNewName), &captionWidth, &captionHeight);
    // The caption starts at x = 31 in the picture, so 36 extra pixels leave 5 to its right: a
    // caption 24 wide gives a button 60 wide.
    const int wNew = captionWidth + kNewExtra;
    m_newPictures =
        MakeTextButtonPictures(KavelString(kNewName), kNewIcon, kNewDisabledIcon, wNew, true);
    MeasureCaption(KavelString(kSaveName), &captionWidth, &captionHeight);
    const int wSave = captionWidth + kTextExtra;
    m_savePictures =
        MakeTextButtonPictures(KavelString(kSaveName), kSaveIcon, kSaveDisabledIcon, wSave, true);
    MeasureCaption(KavelString(kSaveAllName), &captionWidth, &captionHeight);
    const int wSaveAll = captionWidth + kTextExtra;
    m_saveAllPictures = MakeTextButtonPictures(KavelString(kSaveAllName), kSaveAllIcon,
                                               kSaveAllDisabledIcon, wSaveAll, true);
    const int wSync = MakeSyncPictures();

    m_newButton = new CMyMenuButton;
    m_newButton->Create(QString(), 0, QRect(15, 2, wNew, kButtonHeight), this, kNewCommand);
    m_newButton->SetImages(&m_newPictures.normal, &m_newPictures.pressed, &m_newPictures.hover,
                           &m_newPictures.disabled);
    // The caption is drawn into the pictures; assistive tools read it from here.
    m_newButton->setAccessibleName(KavelString(kNewName));
    Adopt(m_newButton);

    // Sits directly against the New button. With wNew = 60 it covers x 75 to 85, and Save starts
    // at 95, after a gap of 9.
    m_pNewArrowButton = new CSelectButton;
    m_pNewArrowButton->Create(QString(), 0, QRect(15 + wNew, 10, 11, 11), this, kNewArrowCommand,
                              0);
    m_pNewArrowButton->SetImages(3865, 3867, 3866, 3865, 0);
    // Stays disabled until OnUpdateCmdUI finds its command available.
    m_pNewArrowButton->setEnabled(false);
    Adopt(m_pNewArrowButton);

    m_saveButton = new CMyMenuButton;
    m_saveButton->Create(QString(), 0, QRect(35 + wNew, 2, wSave, kButtonHeight), this,
                         kSaveCommand);
    m_saveButton->SetImages(&m_savePictures.normal, &m_savePictures.pressed, &m_savePictures.hover,
                            &m_savePictures.disabled);
    m_saveButton->setAccessibleName(KavelString(kSaveName));
    Adopt(m_saveButton);

    // 44 is Save's offset of 35 plus a gap of 9; the sync button's 53 adds another 9.
    m_saveAllButton = new CMyMenuButton;
    m_saveAllButton->Create(QString(), 0, QRect(44 + wNew + wSave, 2, wSaveAll, kButtonHeight),
                            this, kSaveAllCommand);
    m_saveAllButton->SetImages(&m_saveAllPictures.normal, &m_saveAllPictures.pressed,
                               &m_saveAllPictures.hover, &m_saveAllPictures.disabled);
    m_saveAllButton->setAccessibleName(KavelString(kSaveAllName));
    Adopt(m_saveAllButton);

    m_syncButton = new CMyMenuButton;
    m_syncButton->Create(QString(), 0, QRect(53 + wNew + wSave + wSaveAll, 2, wSync, kButtonHeight),
                         this, kSyncCommand);
    // The pressed picture also serves as the disabled one. SetSyncFrame later swaps the normal and
    // hover pictures.
    m_syncButton->SetImages(&m_syncNormal[0], &m_syncPressed, &m_syncHover[0], &m_syncPressed);
    m_syncButton->setAccessibleName(KavelString(kSyncName));
    Adopt(m_syncButton);

    // The right edge of the sync button, from which addMyMenu and RowEndForRightClick measure the
    // row.
    m_nFixedWidth = 53 + wNew + wSave + wSaveAll + wSync;
    return true;
}

// Every button made here must pass through this, or its clicks reach no one and the Tab rule
// misses it.
void CKavelToolBar::Adopt(CPictureButton* button) {
    button->installEventFilter(this);
    connect(button, &CPictureButton::commandIssued, this, &CKavelToolBar::OnButtonCommand);
}

// The signal goes out before the target runs. Either may rebuild the row, even while the clicked
// button is still handling its event.
void CKavelToolBar::OnButtonCommand(int id) {
    emit commandIssued(id);
    if (m_target) m_target->ExecuteCommand(id);
}

void CKavelToolBar::MeasureCaption(const QString& text, int* width, qreal* height) const {
    // The width loses its fraction, 41.7 becoming 41; the text boxes are 8 pixels wider than this,
    // which makes up for it.
    const QRectF box = QFontMetricsF(CaptionFont()).boundingRect(text);
    *width = text.isEmpty() ? 0 : static_cast<int>(box.width());
    *height = box.height();
}

// Paints the edges at their own width and repeats the middle column between them. For width 60 the
// left edge covers 0 to 2, the middle 3 to 55 and the right edge 56 to 58; column 59 gets no
// frame. A picture that failed to load is left out.
void CKavelToolBar::DrawFrame(QPainter& painter, int width, bool pressedSet) {
    const QImage* set = pressedSet ? m_frameB : m_frameA;
    if (!set[0].isNull()) painter.drawImage(QRect(0, 0, 3, kButtonHeight), set[0]);
    if (!set[1].isNull())
        for (int x = 3; x <= width - 5; ++x)
            painter.drawImage(QRect(x, 0, 1, kButtonHeight), set[1]);
    if (!set[2].isNull()) painter.drawImage(QRect(width - 4, 0, 3, kButtonHeight), set[2]);
}

CKavelToolBar::TextButtonPictures CKavelToolBar::MakeTextButtonPictures(const QString& caption,
                                                                        unsigned icon,
                                                                        unsigned disabledIcon,
                                                                        int width, bool fixed) {
    TextButtonPictures out;
    const QImage iconPicture = LoadToolBarPicture(icon);
    const QImage disabledPicture = LoadToolBarPicture(disabledIcon);
    int captionWidth = 0;
    qreal captionHeight = 0;
    MeasureCaption(caption, &captionWidth, &captionHeight);
    // `fixed` changes two things: fixed buttons get a text box of the measured height and frame
    // set B when pressed, row buttons a height of 18 and set A.
    const QRectF textBox(31, 4, captionWidth + 8, fixed ? captionHeight : 18);
    const QFont font = CaptionFont();
    // 0 normal, 1 pressed, 2 hover, 3 disabled.
    QImage* targets[4] = {&out.normal, &out.pressed, &out.hover, &out.disabled};
    for (int which = 0; which < 4; ++which) {
        QImage image(width, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before anything is blended onto
        // it.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The backgrounds are stored as normal, hover, pressed, but `which` counts pressed before
        // hover, so 1 and 2 change places. Disabled uses the normal background.
        const QImage& back = m_background[which == 1 ? 2 : which == 2 ? 1 : 0];
        if (!back.isNull()) p.drawImage(QRect(0, 0, width, kButtonHeight), back);
        if (which == 1) DrawFrame(p, width, fixed);
        if (which == 2) DrawFrame(p, width, false);
        const QImage& glyph = which == 3 ? disabledPicture : iconPicture;
        if (!glyph.isNull()) p.drawImage(QRect(8, 5, 18, 18), glyph);
        p.setFont(font);
        p.setPen(which == 3 ? kDisabledCaptionColour : kCaptionColour);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, caption);
        p.end();
        *targets[which] = image;
    }
    return out;
}

// Paints a normal and a hover picture for each animation frame and returns their common width, so
// changing frames never moves the button's edge. The backgrounds and frames must be loaded
// already.
int CKavelToolBar::MakeSyncPictures() {
    const QString caption = KavelString(kSyncName);
    int captionWidth = 0;
    qreal captionHeight = 0;
    MeasureCaption(caption, &captionWidth, &captionHeight);
    const int width = captionWidth + kSyncExtra;
    const QRectF textBox(33, 4, captionWidth + 8, captionHeight);
    const QFont font = CaptionFont();
    // `frame` is -1 for no frame, 0 for set A and 1 for set B.
    auto make = [&](int background, int frame, const QImage& icon) {
        QImage image(width, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (!m_background[background].isNull())
            p.drawImage(QRect(0, 0, width, kButtonHeight), m_background[background]);
        if (frame >= 0) DrawFrame(p, width, frame == 1);
        if (!icon.isNull()) p.drawImage(QRect(8, 4, 20, 20), icon);
        p.setFont(font);
        p.setPen(kCaptionColour);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, caption);
        p.end();
        return image;
    };
    QImage first;
    for (int i = 0; i < kSyncFrames; ++i) {
        const QImage icon = LoadToolBarPicture(m_aSyncIcon[i]);
        if (i == 0) first = icon;
        m_syncNormal[i] = make(0, -1, icon);
        m_syncHover[i] = make(1, 0, icon);
    }
    // There is one pressed picture, with the first icon, so the animation stands still while the
    // button is held down.
    m_syncPressed = make(2, 1, first);
    return width;
}

// Measures and paints each catalogue entry once, whether or not the user's list names it.
// Rebuilding the row can then reuse the pictures without painting them again.
void CKavelToolBar::initMyMenu() {
    ORVI_LOG(0, kLogPrefix, "initMyMenu()");
    // Entry 0 is the divider, one pixel wide and without a caption, so the loops start at 1.
    m_aTextWidth[0] = m_aMyMenuWidth[0] = 1;
    for (int i = 1; i < MyMenuCatalogue::kEntryCount; ++i) {
        qreal height = 0;
        MeasureCaption(m_aMyMenuName[i], &m_aTextWidth[i], &height);
        m_aMyMenuWidth[i] = m_aTextWidth[i] + kTextExtra;
    }
    const QImage divider = LoadToolBarPicture(MyMenuCatalogue::kIcon[0]);
    QImage separator(1, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
    separator.fill(Qt::transparent);
    if (!divider.isNull()) {
        QPainter p(&separator);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, 1, kButtonHeight), divider);
    }
    // The divider looks the same in all four states.
    m_entryPictures[0] = {separator, separator, separator, separator};
    for (int i = 1; i < MyMenuCatalogue::kEntryCount; ++i)
        m_entryPictures[i] =
            MakeTextButtonPictures(m_aMyMenuName[i], MyMenuCatalogue::kIcon[i],
                                   MyMenuCatalogue::kDisabledIcon[i], m_aMyMenuWidth[i], false);
}

// Places the listed entries from left to right until one no longer fits, then puts the More button
// at the right end. Needs the widths and m_nFixedWidth from Create.
void CKavelToolBar::addMyMenu() {
    ORVI_LOG(0, kLogPrefix, "addMyMenu()");
    // Has to run before m_nItemCount changes, since the old count tells it which slots to clear;
    // after a change to a shorter list, old buttons would be left standing.
    removeMyMenu();
    const QStringList list = MyMenuList();
    int x = m_nFixedWidth;
    m_nItemCount = static_cast<int>(std::min<qsizetype>(list.size(), INT32_MAX));
    const int right = width() - 20;
    // Slots match list positions, so places beyond the array's size get no button.
    const int positions = std::min(m_nItemCount, kMaxRowButtons);
    for (int p = 0; p < positions; ++p) {
        const int idx = MyMenuCatalogue::EntryIndex(list[p]);
        // A name the catalogue doesn't know leaves its slot null, so whoever reads the slots must
        // check for null.
        if (idx < 0) continue;
        const int w = m_aMyMenuWidth[idx];
        // 39 is the gap of 9 plus 30 kept for the More button at right - 29. In a toolbar 800
        // wide, right is 780; from x = 400, entries 100 wide end at 509, 618 and 727. A fourth
        // would need 866, so the More button goes to 751.
        if (right < x + w + 39) {
            m_nFirstHiddenItem = p;
            m_pMoreButton = new CSelectButton;
            m_pMoreButton->Create(QString(), 0, QRect(right - 29, 6, 19, 19), this, kMoreCommand,
                                  0);
            m_pMoreButton->SetImages(1924, 1926, 1925, 1924, 0);
            m_pMoreButton->setEnabled(false);
            m_pMoreButton->update();
            Adopt(m_pMoreButton);
            break;
        }
        const int gap = idx == MyMenuCatalogue::kSeparator ? kSeparatorGap : kButtonGap;
        auto* button = new CMyMenuButton;
        button->Create(QString(), 0, QRect(x + gap, 2, w, kButtonHeight), this,
                       MyMenuCatalogue::kCommand[idx]);
        const TextButtonPictures& pictures = m_entryPictures[idx];
        button->SetImages(&pictures.normal, &pictures.pressed, &pictures.hover, &pictures.disabled);
        // Without a command target the row buttons stay disabled.
        button->setEnabled(false);
        button->update();
        Adopt(button);
        m_aMyMenuButtons[p] = button;
        // x is now the right edge of the button just placed; the next gap is counted from here.
        x += w + gap;
    }
    // From now on resizeEvent rebuilds the row.
    m_bMyMenuBuilt = true;
    // With a route the new buttons take their commands' present states at once.
    if (m_target) OnUpdateCmdUI(m_target);
}

void CKavelToolBar::removeMyMenu() {
    ORVI_LOG(0, kLogPrefix, "removeMyMenu()");
    // A button may be the one whose command led here: it leaves once its event is done.
    auto drop = [](CPictureButton* button) {
        // Hidden at once, because deletion waits for the event loop and the new buttons may take
        // the same place.
        button->hide();
        button->deleteLater();
    };
    for (int p = 0; p < std::min(m_nItemCount, kMaxRowButtons); ++p) {
        if (m_aMyMenuButtons[p] == nullptr) continue;
        drop(m_aMyMenuButtons[p]);
        // A cleared slot keeps state updates and searches away from a button that is about to go,
        // and makes a second call harmless.
        m_aMyMenuButtons[p] = nullptr;
    }
    if (m_pMoreButton) {
        drop(m_pMoreButton);
        m_pMoreButton = nullptr;
    }
}

void CKavelToolBar::OnUpdateCmdUI(IToolBarCommandTarget* target) {
    if (target == nullptr) return;
    auto update = [target](CPictureButton* button) {
        // Slots may be empty, and id 0 means that the button has no command to ask about.
        if (button == nullptr || button->GetCtrlId() == 0) return;
        // Only a state above 0 enables the button; 0 and negative answers disable it.
        button->setEnabled(target->QueryCommandState(button->GetCtrlId()) > 0);
    };
    update(m_newButton);
    update(m_pNewArrowButton);
    update(m_saveButton);
    update(m_saveAllButton);
    update(m_syncButton);
    for (CMyMenuButton* button : m_aMyMenuButtons) update(button);
    update(m_pMoreButton);
}

// Searches the fixed buttons, then the row, then the More button, and returns the first match. If
// the list names an entry twice, that is the one further left.
CPictureButton* CKavelToolBar::FindButton(int id) const {
    if (id == 0) return nullptr;
    for (CPictureButton* button :
         {static_cast<CPictureButton*>(m_newButton),
          static_cast<CPictureButton*>(m_pNewArrowButton),
          static_cast<CPictureButton*>(m_saveButton), static_cast<CPictureButton*>(m_saveAllButton),
          static_cast<CPictureButton*>(m_syncButton)})
        if (button && button->GetCtrlId() == id) return button;
    for (CMyMenuButton* button : m_aMyMenuButtons)
        if (button && button->GetCtrlId() == id) return button;
    if (m_pMoreButton && m_pMoreButton->GetCtrlId() == id) return m_pMoreButton;
    return nullptr;
}

// Switches a button without asking the target, so the next OnUpdateCmdUI may overrule it. The
// result is true only if the id is allowed here and a button with it exists.
bool CKavelToolBar::EnableToolbarButton(bool enable, int id) {
    if (!IsDirectlySwitchable(id)) return false;
    // Of the fixed buttons only New and Save can be switched this way; a match here ends the
    // search before the row.
    for (CPictureButton* button :
         {static_cast<CPictureButton*>(m_newButton), static_cast<CPictureButton*>(m_saveButton)}) {
        if (button && button->GetCtrlId() == id) {
            button->setEnabled(enable);
            return true;
        }
    }
    // The list may hold the same entry more than once, so the loop goes on after a match.
    bool found = false;
    for (CMyMenuButton* button : m_aMyMenuButtons) {
        if (button && button->GetCtrlId() == id) {
            button->setEnabled(enable);
            found = true;
        }
    }
    return found;
}

void CKavelToolBar::SetSyncFrame(int frame) {
    // A frame out of range, or a call before Create, leaves the button as it is.
    if (frame < 0 || frame >= kSyncFrames || m_syncButton == nullptr) return;
    m_syncButton->SetImages(&m_syncNormal[frame], &m_syncPressed, &m_syncHover[frame],
                            &m_syncPressed);
    m_syncButton->update();
}

// The index is a catalogue entry, not a place in the row. This getter and those after it up to
// GetMyMenuItemName answer 0 or an empty text outside the catalogue.
int CKavelToolBar::GetTextWidth(int index) const {
    return index >= 0 && index < MyMenuCatalogue::kEntryCount ? m_aTextWidth[index] : 0;
}

int CKavelToolBar::GetMyMenuWidth(int index) const {
    return index >= 0 && index < MyMenuCatalogue::kEntryCount ? m_aMyMenuWidth[index] : 0;
}

int CKavelToolBar::GetMyMenuCommand(int index) const {
    return index >= 0 && index < MyMenuCatalogue::kEntryCount ? MyMenuCatalogue::kCommand[index]
                                                              : 0;
}

unsigned CKavelToolBar::GetMyMenuIcon(int index) const {
    return index >= 0 && index < MyMenuCatalogue::kEntryCount ? MyMenuCatalogue::kIcon[index] : 0;
}

QString CKavelToolBar::GetMyMenuItemName(int index) const {
    return index >= 0 && index < MyMenuCatalogue::kEntryCount ? m_aMyMenuName[index] : QString();
}

// The position is a place in the user's list. The result is also null for an entry that was
// skipped or did not fit, and the pointer holds only until the row is rebuilt.
CMyMenuButton* CKavelToolBar::GetMyMenuButton(int position) const {
    return position >= 0 && position < kMaxRowButtons ? m_aMyMenuButtons[position] : nullptr;
}

const QImage& CKavelToolBar::EntryPicture(int index, int which) const {
    // Static, because the method returns a reference that must stay valid after the call.
    static const QImage kNone;
    if (index < 0 || index >= MyMenuCatalogue::kEntryCount) return kNone;
    const TextButtonPictures& p = m_entryPictures[index];
    switch (which) {
        case 0:
            return p.normal;
        case 1:
            return p.pressed;
        case 2:
            return p.hover;
        case 3:
            return p.disabled;
        default:
            return kNone;
    }
}

void CKavelToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kToolBarBackground);
    p.setPen(QPen(kToolBarLine, 1));
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

// The width decides how many entries fit, so the whole row is laid out again.
void CKavelToolBar::resizeEvent(QResizeEvent* event) {
    ORVI_LOG(0, kLogPrefix, "OnSize()");
    QWidget::resizeEvent(event);
    if (m_bMyMenuBuilt) addMyMenu();
}

// Works out the row's end from the list instead of the buttons, adding 10 to each entry's width.
// With a fixed width of 400 and two entries 100 wide it gives 620, while the last button ends at
// 618. Once an entry no longer fits it returns the right limit, 20 pixels before the toolbar's
// edge.
int CKavelToolBar::RowEndForRightClick() const {
    const int right = width() - 20;
    int end = m_nFixedWidth;
    for (const QString& element : MyMenuList()) {
        const int idx = MyMenuCatalogue::EntryIndex(element);
        const int w = idx >= 0 ? m_aMyMenuWidth[idx] : 0;
        if (right < end + w + 30) return right;
        end += w + 10;
    }
    return end;
}

void CKavelToolBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const int x = static_cast<int>(event->position().x());
        // Only the free space right of the row opens the dialog: in the example of 620 and a
        // toolbar 800 wide, x from 621 to 799.
        if (RowEndForRightClick() < x && x < width()) OpenMyMenuDialog();
    }
    QWidget::mouseReleaseEvent(event);
}

void CKavelToolBar::OpenMyMenuDialog() {
    CMyMenu dialog(this);
    dialog.DoModal();
}

// Returning true drops the event before the toolbar or button sees it. Tab itself is dropped here,
// so it doesn't move the focus.
bool CKavelToolBar::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Some platforms send releases while a key repeats; isAutoRepeat() keeps those from
            // counting as letting go.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Tab held: the toolbar's input is dropped until it is let go (at once, never
                // stalling the UI thread).
                m_tabHeld = event->type() == QEvent::KeyPress || key->isAutoRepeat();
                return true;
            }
            if (m_tabHeld) return true;
            // Ctrl+Backspace is dropped both on press and on release, whether or not Tab is held.
            if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier))
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            if (m_tabHeld) return true;
            break;
        // After the focus leaves, the release of Tab may go to another widget. Without this reset
        // the toolbar would go on ignoring the mouse. The event itself is passed on.
        case QEvent::FocusOut:
            m_tabHeld = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
