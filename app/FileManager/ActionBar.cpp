/*
 * Draws and runs the bar above the library views: three text buttons, a toggle between tree and
 * thumbnails, a search box and a path bar. The constructor renders the button pictures once and
 * then creates and places the controls. Clicks arrive in OnCommand, which sends messages to the
 * library bar; the pane answers through UpdateButtons, AdjustHeight, SetViewTitle and SetListMode.
 * The shared flag m_bListMode decides the toggle's picture and tip, the number of path segments
 * shown and, for most view types, the height.
 */
#include "FileManager/ActionBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileManager/FileSearchToolbar.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryMessages.h"
#include "FileManager/LibraryToolBarListCtrl.h"
#include "FileManager/LibraryTreeView.h"
#include "ToolBar/MyMenuButton.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kActionBarLog = "[APP] ";
// Strings.
constexpr int kLibraryTitle = 2129;
constexpr int kFavoritesName = 2104;
constexpr int kDeletedItems = 2067;
constexpr int kToListView = 59641;
constexpr int kToThumbnailView = 59642;
// Ordered as list, tags, time. The same index runs through m_strLabel, the widths, the label
// images and the buttons, and SetViewTitle takes its titles from entries 1 and 2.
constexpr std::array<int, 3> kLabelIds = {59603, 2208, 2215};
// Pictures.
constexpr int kSeparator = 3674;
constexpr int kBandTop = 937;
constexpr int kBandPath = 3673;
// The order of the three entries is the order in which SetImages receives them, which is why the
// ids don't ascend. The two thumbnail arrays follow the same order and are paired by index.
constexpr std::array<int, 3> kListSet = {3704, 3706, 3705};
constexpr std::array<int, 3> kThumbnailFaces = {3610, 3612, 3611};
constexpr std::array<int, 3> kThumbnailIcons = {596, 598, 597};
constexpr int kToggleSide = 27;
// Used both to fill the rendered labels and as the buttons' m_clrBack, so that picture and button
// background match.
const QColor kLabelBack(250, 250, 250);

// Measuring and rendering both take their font from here; with different fonts the text would no
// longer fit the measured widths. The size is in pixels because the label images have a fixed
// pixel height. An empty family in UiLogFont falls back to the application's font.
QFont LabelFont() {
    QFont font;
    const QString family = UiLogFont.family();
    font.setFamily(family.isEmpty() ? QApplication::font().family() : family);
    font.setPixelSize(CActionBar::kLabelPixels);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

CActionBar::CActionBar(QWidget* parent) : QWidget(parent) {
    ORVI_LOG(0, kActionBarLog, "CActionBar()");
    setObjectName(QStringLiteral("ActionBar59768"));
    m_title = {KavelString(kLibraryTitle)};
    for (size_t i = 0; i < kLabelIds.size(); ++i) m_strLabel[i] = KavelString(kLabelIds[i]);
    if (parent != nullptr) setGeometry(0, 0, parent->width(), kShortHeight);
    setFocusPolicy(Qt::ClickFocus);
    // The order matters: the widths size the label images, and the images must exist before their
    // addresses are given to the buttons below.
    MeasureLabels();
    for (int i = 0; i < 3; ++i) RenderLabelImages(i);
    RenderToggleImages();

    // Creates a button as a child of the bar, so Qt deletes it with the bar. The event filter lets
    // the bar catch Escape while the button has the focus.
    auto make = [this](int id) {
        auto* button = new CMyMenuButton(this);
        button->Create(QString(), 0, QRect(), this, id);
        button->installEventFilter(this);
        connect(button, &CPictureButton::commandIssued, this, &CActionBar::OnCommand);
        return button;
    };
    m_pBtnNoteList = make(ID_NOTE_LIST);
    m_pBtnTags = make(ID_TAGS);
    m_pBtnTime = make(ID_TIME);
    m_pBtnToggle = make(ID_TOGGLE);
    CMyMenuButton* labels[] = {m_pBtnNoteList, m_pBtnTags, m_pBtnTime};
    for (size_t i = 0; i < 3; ++i) {
        labels[i]->m_clrBack = kLabelBack.rgba();
        // These are addresses of member images, so they stay valid after the constructor returns.
        labels[i]->SetImages(&m_labelNormal[i], &m_labelPressed[i], nullptr, &m_labelPressed[i]);
    }
    AssignToggleImages();

    m_wndSearchBox = new CFileSearchToolbar(this);
    m_wndSearchBox->show();
    m_pPathBar = new CLibraryToolBarListCtrl(this);
    m_pPathBar->installEventFilter(this);
    m_pPathBar->show();
    // Comes last because it places every control and would use unset pointers any earlier. It also
    // fills m_rcClient, which AdjustHeight reads.
    LayoutControls();
}

CActionBar::~CActionBar() {
    ORVI_LOG(0, kActionBarLog, "~CActionBar()");
}

// Returns nullptr for an id that is not one of the four buttons, so callers have to check.
CMyMenuButton* CActionBar::Button(int id) const {
    switch (id) {
        case ID_NOTE_LIST:
            return m_pBtnNoteList;
        case ID_TAGS:
            return m_pBtnTags;
        case ID_TIME:
            return m_pBtnTime;
        case ID_TOGGLE:
            return m_pBtnToggle;
        default:
            return nullptr;
    }
}

void CActionBar::MeasureLabels() {
    const QFontMetricsF metrics(LabelFont());
    for (size_t i = 0; i < 3; ++i) {
        // The fraction of the width is cut off and 16 pixels of padding are added: a text 40.6
        // wide is stored as 40 and gives a button of 56.
        m_nLabelTextWidth[i] = static_cast<int>(metrics.horizontalAdvance(m_strLabel[i]));
        m_nLabelButtonWidth[i] = m_nLabelTextWidth[i] + 16;
    }
}

// Renders one label in grey and in black. The first two labels carry a separator in their last two
// columns, and their text is centred in what is left: at width 56 the separator takes columns 54
// and 55 and the text gets 54 pixels. The third label uses its full width.
void CActionBar::RenderLabelImages(int index) {
    const auto i = static_cast<size_t>(index);
    // An image of zero width would be null and could not be painted on.
    const int width = std::max(1, m_nLabelButtonWidth[i]);
    const bool separated = index < 2;
    const QImage separator = LoadPngResourceImage(kSeparator);
    auto render = [&](const QColor& ink) {
        QImage image(width, kButtonHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(kLabelBack);
        QPainter p(&image);
        if (separated && !separator.isNull()) p.drawImage(QRect(width - 2, 7, 2, 13), separator);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(LabelFont());
        p.setPen(ink);
        p.drawText(QRect(0, 5, separated ? width - 2 : width, 18), Qt::AlignCenter, m_strLabel[i]);
        return image;
    };
    m_labelNormal[i] = render(QColor(128, 128, 128));
    m_labelPressed[i] = render(QColor(0, 0, 0));
}

void CActionBar::RenderToggleImages() {
    for (size_t i = 0; i < 3; ++i) {
        QImage list(kToggleSide, kToggleSide, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it is cleared first; if the picture fails to load,
        // the button stays transparent.
        list.fill(Qt::transparent);
        QPainter lp(&list);
        const QImage listFace = LoadPngResourceImage(static_cast<unsigned>(kListSet[i]));
        if (!listFace.isNull()) lp.drawImage(list.rect(), listFace);
        // The painter is ended before the image is copied into the member, so the copy is made
        // from finished pixels.
        lp.end();
        m_toggleList[i] = list;

        QImage thumb(kToggleSide, kToggleSide, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(Qt::transparent);
        QPainter tp(&thumb);
        const QImage face = LoadPngResourceImage(static_cast<unsigned>(kThumbnailFaces[i]));
        const QImage icon = LoadPngResourceImage(static_cast<unsigned>(kThumbnailIcons[i]));
        if (!face.isNull()) tp.drawImage(thumb.rect(), face);
        // Centres the 17 by 25 icon on the 27 by 27 face, leaving 5 pixels at each side and 1
        // above and below.
        if (!icon.isNull()) tp.drawImage(QRect(5, 1, 17, 25), icon);
        tp.end();
        m_toggleThumbnail[i] = thumb;
    }
}

void CActionBar::AssignToggleImages() {
    // The toggle offers the other presentation: the thumbnails from the tree, the tree from them.
    std::array<QImage, 3>& set = m_bListMode ? m_toggleThumbnail : m_toggleList;
    m_pBtnToggle->SetImages(&set[0], &set[1], &set[2], nullptr);
    m_pBtnToggle->setToolTip(ToggleToolTip());
    m_pBtnToggle->update();
}

QString CActionBar::ToggleToolTip() const {
    return KavelString(m_bListMode ? kToThumbnailView : kToListView);
}

// Does nothing when the mode is unchanged. The path bar is rebuilt because the number of segments
// depends on the mode. The height depends on it too but is not touched here; that takes a call to
// AdjustHeight.
void CActionBar::SetListMode(bool listMode) {
    if (m_bListMode == listMode) return;
    m_bListMode = listMode;
    AssignToggleImages();
    RebuildPathBar();
}

void CActionBar::LayoutControls() {
    m_rcClient = rect();
    const int w0 = m_nLabelButtonWidth[0];
    const int w1 = m_nLabelButtonWidth[1];
    const int w2 = m_nLabelButtonWidth[2];
    m_pBtnNoteList->setGeometry(10, kButtonTop, w0, kButtonHeight);
    m_pBtnTags->setGeometry(10 + w0, kButtonTop, w1, kButtonHeight);
    m_pBtnTime->setGeometry(10 + w0 + w1, kButtonTop, w2, kButtonHeight);
    // QRect::right() is one less than the width for a rectangle starting at 0, hence the + 1. In a
    // bar 300 wide the toggle starts at 263 and ends 10 pixels short of the edge.
    m_pBtnToggle->setGeometry(m_rcClient.right() + 1 - 37, kButtonTop, kToggleSide, kToggleSide);
    m_pPathBar->setGeometry(0, kPathBarTop, m_rcClient.width(), kPathBarHeight);
    m_wndSearchBox->setGeometry(10, 0, m_rcClient.width(), kSearchBoxHeight);
}

// The path bar's columns are fitted after the layout has given it its new width, and the
// background is marked for redrawing at the next paint.
void CActionBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
    m_pPathBar->FitColumnWidths(width());
    m_bBackBufferDirty = true;
}

// The background is kept in a buffer and rebuilt only after a resize. The buffer has the tall
// height in both states, so the short bar simply shows its upper part.
void CActionBar::paintEvent(QPaintEvent*) {
    if (m_bBackBufferDirty || m_backBuffer.width() != width()) {
        // In the painting surfaces' own format: copied to the window without a conversion.
        m_backBuffer =
            QImage(std::max(1, width()), kTallHeight, QImage::Format_ARGB32_Premultiplied);
        m_backBuffer.fill(Qt::white);
        // One column of the bands, copied into every column.
        QImage strip(1, kTallHeight, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::white);
        const QImage top = LoadPngResourceImage(kBandTop);
        const QImage path = LoadPngResourceImage(kBandPath);
        for (int y = 0; y < kTallHeight; ++y) {
            const QImage& source = y < kShortHeight ? top : path;
            // Chooses the row of the source picture. Rows 0 to 35 are taken as they are; from 36
            // the top picture starts again at its row 0, and from kShortHeight the path picture
            // starts at its own row 0. Rows beyond the end of a picture stay white.
            const int sy = y < 36 ? y : y < kShortHeight ? y - 36 : y - kShortHeight;
            if (!source.isNull() && sy < source.height()) strip.setPixel(0, y, source.pixel(0, sy));
        }
        QPainter p(&m_backBuffer);
        p.drawTiledPixmap(m_backBuffer.rect(), QPixmap::fromImage(strip));
        m_bBackBufferDirty = false;
    }
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_backBuffer);
}

// ---- What the pane calls ------------------------------------------------------------------------

void CActionBar::UpdateButtons(int viewType) {
    auto set = [this](bool list, bool tags, bool time, bool toggle) {
        m_pBtnNoteList->setEnabled(list);
        m_pBtnTags->setEnabled(tags);
        m_pBtnTime->setEnabled(time);
        m_pBtnToggle->setVisible(toggle);
    };
    switch (viewType) {
        case 2:
        case 6:
        case 7:
        case 12:
        case 13:
            set(false, true, true, true);
            break;
        case 8:
            set(true, false, true, false);
            break;
        case 9:
            set(true, true, false, false);
            break;
        case 10:
        case 11:
            set(true, true, true, false);
            break;
        default:
            break;
    }
}

// Types 8 and 9 are tall in either mode and types 10 and 11 are short in either mode. The rest
// follow the mode: type 6 is tall with thumbnails and short with the tree. The mode therefore has
// to be set before this is called.
void CActionBar::AdjustHeight(int viewType) {
    const bool tall =
        viewType == 8 || viewType == 9 || (!m_bListMode && viewType != 10 && viewType != 11);
    // m_rcClient comes from rect(), so its corner is 0, 0 and the bar goes to its parent's top
    // left corner.
    setGeometry(m_rcClient.left(), m_rcClient.top(), m_rcClient.width(),
                tall ? kTallHeight : kShortHeight);
}

// Sets the segments of the path bar for a view. Types not listed return early and keep the
// previous title.
void CActionBar::SetViewTitle(const QString& folderPath, int viewType) {
    switch (viewType) {
        case 6: {
            m_pPathBar->m_strFolderPath = folderPath;
            m_title = {KavelString(kLibraryTitle)};
            // Only a folder below the data folder, by whole components, loses that prefix; each
            // folder below it is one segment whatever its name holds.
            const QString data = CKVXListCtrl::DataFolder();
            if (folderPath != data && PathIsAtOrBelow(folderPath, data)) {
                // The + 1 skips the slash after the data folder. With data "/d/lib", the folder
                // "/d/lib/Work/Old" gives the segments library title, Work, Old, while
                // "/d/library" is not below it and gives the title alone.
                const QString rest = folderPath.mid(data.size() + 1);
                for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts))
                    m_title << part;
            }
            break;
        }
        case 7:
            m_title = {KavelString(kFavoritesName)};
            break;
        case 8:
            m_title = {m_strLabel[1]};
            break;
        case 9:
            m_title = {m_strLabel[2]};
            break;
        case 12:
            m_title = {KavelString(kDeletedItems)};
            break;
        default:
            return;
    }
    RebuildPathBar();
}

void CActionBar::RebuildPathBar() {
    // On the tree page only the first segment shows; the rest is kept for the next title.
    const QStringList shown = m_bListMode ? m_title.mid(0, 1) : m_title;
    m_pPathBar->SetSegments(shown);
    m_pPathBar->FitColumnWidths(width());
}

// ---- Commands -----------------------------------------------------------------------------------

void CActionBar::OnCommand(int id) {
    switch (id) {
        case ID_NOTE_LIST: {
            m_wndSearchBox->ClearText();
            SendToLibraryBar(LibraryMsg::kLibraryStopSearch, 0, 0);
            // Without a main window the type is -1, which matches neither special view, so the
            // normal switch below is taken.
            const int type = GetMainFrameWindow() != nullptr ? GetLibraryViewType() : -1;
            if (type == 10 || type == 11) {
                SendToLibraryBar(LibraryMsg::kLeaveView, type, m_nViewType);
                return;
            }
            // Sent ahead of kShowView here and in the tags and time case; keep the two in this
            // order.
            SendToLibraryBar(LibraryMsg::kFocusAfterSwitch, 1, 0);
            SendToLibraryBar(LibraryMsg::kShowView, m_nViewType, 0);
            return;
        }
        case ID_TAGS:
        case ID_TIME:
            m_wndSearchBox->ClearText();
            SendToLibraryBar(LibraryMsg::kLibraryStopSearch, 0, 0);
            SendToLibraryBar(LibraryMsg::kFocusAfterSwitch, 1, 0);
            SendToLibraryBar(LibraryMsg::kShowView, id == ID_TAGS ? 8 : 9, 0);
            return;
        case ID_TOGGLE:
            // The button offers the other presentation from now on: its picture and tip change
            // with the flag (the pane's later SetListMode finds the flag already set).
            SetListMode(!m_bListMode);
            SendToLibraryBar(LibraryMsg::kShowView, 0, 1);
            if (GetMainFrameWindow() != nullptr)
                SendMessageToMainFrame(LibraryMsg::kStopNoteRecording, 0, 0);
            return;
        default:
            return;
    }
}

// ---- Input --------------------------------------------------------------------------------------

void CActionBar::keyPressEvent(QKeyEvent* event) {
    // Escape goes no further than the bar.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Watches the four buttons and the path bar. Returning true ends the event before the watched
// control sees it. The type is tested first because the cast is valid only for key events.
bool CActionBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Qt passes a press that a child leaves unaccepted on to its parent, so such a click also brings
// the focus here.
void CActionBar::mousePressEvent(QMouseEvent* event) {
    setFocus();
    QWidget::mousePressEvent(event);
}

// Accepting the event without opening a menu keeps Qt from offering it to the parent widget.
void CActionBar::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}
