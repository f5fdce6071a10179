/*
 * Shows the current page's tags as chip widgets held in two parallel lists, m_tagEdits and
 * m_tagTexts, oldest first, so the newest chip is the last entry and sits rightmost. When a tag is
 * added or removed, RebuildTags recreates the chips and RelayoutFrame lets the frame resize the
 * strip before LayOut places chips, buttons, mask and colours. Chips report back through
 * OnACEditInputEnded and OnACEditCloseBox, which leave the change of the page to CNoteTagStore.
 * Just the last chip can be editable, and m_target remembers the page it was opened for until its
 * input is stored or dropped.
 */
#include "Note/NoteTagInStatusBar.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "TagManager/TagManager.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Blanks that stand in for the text of a chip opened for typing, so that AddTag gives the still
// empty edit a usable width.
constexpr int kPlaceholderLength = 17;
constexpr int kTile = 8;
// The panel's frame pieces: corners and edges, top-left to bottom-right.
constexpr unsigned kFrameTiles[8] = {833, 834, 835, 836, 838, 839, 840, 841};

// A rectangle given by its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}
// QRect::right() is one less than the exclusive edge used here: a rectangle at x 10 with width 5
// has right() 14, but RightOf gives 15. BottomOf differs from bottom() in the same way.
int RightOf(const QRect& r) {
    return r.x() + r.width();
}
int BottomOf(const QRect& r) {
    return r.y() + r.height();
}

// Only the blank (code 32) is trimmed.
QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

// Empty when the target no longer resolves to an open note and page.
QString NotePathOf(const NoteTagTarget& target) {
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    return target.Resolve(&note, &page) ? note->getCurrentNoteFullPath() : QString();
}

}  // namespace

CNoteTagInStatusBar::CNoteTagInStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NoteTagInStatusBar"));
    setFocusPolicy(Qt::ClickFocus);
    m_font = UiLogFont;
    m_font.setPixelSize(14);
    m_font.setBold(true);

    m_icon = new CSelectButton(this);
    m_icon->Create(QString(), 0, QRect(), this, 0, 0);
    m_icon->SetImages(kIconPicture, kIconPicture, kIconPicture, kIconPicture, 0);
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_expand = new CSelectButton(this);
    m_expand->Create(QString(), 0, QRect(), this, kExpandId, 0);
    m_expand->SetImages(1450, 1452, 1451, 1450, 0);
    m_expand->hide();
    m_add = new CSelectButton(this);
    m_add->Create(QString(), 0, QRect(), this, kAddId, 0);
    m_add->SetImages(1595, 1597, 1596, 1595, 0);
    m_add->m_bKeepEditText = 1;
    m_add->setToolTip(KavelString(110));
    connect(m_add, &CSelectButton::commandIssued, this, [this](int) { OnClickedTagPlusBtn(); });
    connect(m_expand, &CSelectButton::commandIssued, this, [this](int) { OnClickedExpandBtn(); });

    // The timeout collapses through the expand button's own handler, so the state, the timer and
    // the relayout stay in step with a click.
    m_collapse.setSingleShot(true);
    m_collapse.setInterval(kCollapseMs);
    connect(&m_collapse, &QTimer::timeout, this, [this] {
        if (m_bExpanded) OnClickedExpandBtn();
    });

    // The chips loaded here are placed against a still empty anchor, so their positions are
    // provisional; LayOut sets the real ones once the strip has a size.
    LoadNoteTag();
    LayoutButtons();
}

CNoteTagInStatusBar::~CNoteTagInStatusBar() {
    // The chips go with the strip; none may report to it on the way.
    for (CACEdit* edit : m_tagEdits) edit->SetOwner(nullptr);
}

// 20 characters stay as they are, while 21 become the first 20 plus three dots. The result is for
// display alone; the full tag stays in m_tagTexts.
QString CNoteTagInStatusBar::ShownText(const QString& tag) {
    if (tag.size() <= kShownLength) return tag;
    return tag.left(kShownLength) + QStringLiteral("...");
}

// Relies on the rule that chips are created read-only and just the last one is ever opened for
// typing.
bool CNoteTagInStatusBar::IsEditActive() const {
    return !m_tagEdits.isEmpty() && !m_tagEdits.last()->isReadOnly();
}

int CNoteTagInStatusBar::RowHeight() const {
    QRect bar;
    if (SendMessageToMainFrame(UM_GET_STATUS_BAR_RECT, reinterpret_cast<intptr_t>(&bar), 0) == 1 &&
        bar.height() > 0)
        return bar.height();
    // Without an answer from the frame the height is taken from the strip itself: 72 pixels over 3
    // rows give 24, and a row is never lower than a chip plus 2.
    return std::max(kChipHeight + 2, height() / std::max(1, RowCount()));
}

QRect CNoteTagInStatusBar::GetStatusBarRect() {
    QRect bar;
    if (SendMessageToMainFrame(UM_GET_STATUS_BAR_RECT, reinterpret_cast<intptr_t>(&bar), 0) != 1)
        return {};
    return bar;
}

// Blocks in a modal event loop, so chips can be replaced or destroyed before it returns; callers
// must check their pointers again.
void CNoteTagInStatusBar::ShowMessage(const QString& title, const QString& message,
                                      const QString& button) {
    COneButtonDialog box(window());
    box.m_strTitle = title;
    box.m_strMessage = message;
    box.m_strButtonText = button;
    box.DoModal();
}

void CNoteTagInStatusBar::LoadNoteTag() {
    if (CNoteActiveNote::GetActiveChildFrame() == nullptr) {
        ORVI_LOG(1, kLogPrefix, "LoadNoteTag(): pChild is NULL ! ");
        return;
    }
    if (CNoteActiveNote::GetActiveNoteHelper() == nullptr) {
        ORVI_LOG(1, kLogPrefix, "LoadNoteTag(): NoteHelper is NULL ! ");
        return;
    }
    // The two tests above exist for their log lines; Resolve decides whether there is a page to
    // read. Chips are appended, so a caller that wants a fresh set clears the old one first, as
    // ReloadTags does.
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    if (!NoteTagTarget::Active().Resolve(&note, &page)) return;
    const QStringList tags = CNoteTagStore::PageTags(page);
    for (const QString& tag : tags) AddTag(tag);
    ORVI_LOG(1, kLogPrefix, "CNoteTagInStatusBar::LoadNoteTag() - %d tags",
             static_cast<int>(tags.size()));
}

// Puts the new chip directly left of the anchor and pushes the existing ones further left. The
// edit holds the shortened text, and the full tag goes into m_tagTexts at the same index, which
// the close box and the duplicate test depend on.
void CNoteTagInStatusBar::AddTag(const QString& tag) {
    const QString shown = ShownText(tag);
    const int w = QFontMetrics(m_font).horizontalAdvance(shown) + 15;
    const QRect rect =
        Edges(m_rcAnchor.x() - w, m_rcAnchor.y(), RightOf(m_rcAnchor), BottomOf(m_rcAnchor));
    // Must run before the new chip is appended, because LayoutTags moves the chips already in the
    // list and takes the new one's rectangle as their starting point.
    LayoutTags(rect);
    auto* edit = new CACEdit(0, this);
    edit->setFont(m_font);
    edit->setFrame(false);
    edit->Init();
    edit->SetOwner(this);
    edit->setReadOnly(true);
    edit->setMaxLength(kMaxTypedLength);
    edit->setText(shown);
    edit->setGeometry(rect);
    edit->show();
    m_tagEdits.append(edit);
    m_tagTexts.append(tag);
}

// Reads m_bOverflow, m_nRows and the first chip's position, so it has to run again after
// LayoutTags has changed them. While expanded, the buttons move down by the upper rows and stay in
// the bottom one.
void CNoteTagInStatusBar::LayoutButtons() {
    const int L = 0;
    const int T = 0;
    const int R = width();
    const int m = m_bOverflow ? 38 : 20;
    const int a = m_bExpanded && m_bOverflow ? (m_nRows - 1) * RowHeight() : 0;
    // A rectangle of zero width marking where the chips start: 20 pixels from the right edge leave
    // room for the add button, 38 for the expand button as well.
    m_rcAnchor = Edges(R - L - m, 1, R - L - m, 15);
    if (m_bOverflow) {
        m_rcIcon = Edges(L, T + a, L + 11, T + a + 16);
    } else {
        // The first chip is the oldest and so the leftmost on a single row; the icon goes 9 pixels
        // left of it. Without chips x0 is 0 and left is -20, and the icon moves next to the add
        // button instead.
        const int x0 = m_tagEdits.isEmpty() ? 0 : m_tagEdits.first()->x();
        int right = x0 - 9;
        int left = x0 - 20;
        if (left < 0) {
            right = R - 20;
            left = R - 31;
        }
        m_rcIcon = Edges(left, T + a, right, T + a + 16);
    }
    m_rcAdd = Edges(R - 18, T + a + 3, R - 2, T + a + 19);
    m_rcExpand = Edges(R - 36, T + a + 3, R - 20, T + a + 19);
    m_icon->setGeometry(m_rcIcon);
    m_add->setGeometry(m_rcAdd);
    m_expand->setGeometry(m_rcExpand);
}

// Walks from the newest chip to the oldest, placing each 8 pixels left of the one before, and
// recounts m_nRows and m_bOverflow from scratch. Upper rows get negative y values, which hide them
// above the strip until LayOut shifts them down.
void CNoteTagInStatusBar::LayoutTags(const QRect& newRect) {
    m_nRows = 1;
    m_bOverflow = false;
    const int H = RowHeight();
    QRect neighbour = newRect;
    for (qsizetype i = m_tagEdits.size() - 1; i >= 0; --i) {
        CACEdit* edit = m_tagEdits.at(i);
        const int w = edit->width();
        int right = neighbour.x() - 8;
        int left = right - w;
        int top = neighbour.y();
        int bottom = BottomOf(neighbour);
        // The left 20 pixels are kept for the icon. With H at 24 the first wrap puts a chip at y
        // -23 and the second at -47. Wrapped rows start 18 pixels further right, since the expand
        // button takes room in the bottom row alone.
        if (left <= 20) {
            top = 1 - H * m_nRows;
            bottom = top + kChipHeight;
            right = RightOf(newRect) + 18;
            left = right - w;
            ++m_nRows;
            m_bOverflow = true;
        }
        neighbour = Edges(left, top, right, bottom);
        edit->setGeometry(neighbour);
    }
}

void CNoteTagInStatusBar::RemoveTagAllFromQueue() {
    while (!m_tagEdits.isEmpty()) DropChip(0);
    m_tagTexts.clear();
    m_nRows = 1;
}

// Keeps both lists in step by removing the same index from each.
void CNoteTagInStatusBar::DropChip(int index) {
    if (index < 0 || index >= m_tagEdits.size()) return;
    CACEdit* edit = m_tagEdits.takeAt(index);
    if (index < m_tagTexts.size()) m_tagTexts.removeAt(index);
    // The owner is cleared before hiding, so nothing the chip does while it loses focus or
    // visibility can call back into the strip.
    edit->SetOwner(nullptr);
    edit->hide();
    // The chip may be reporting the end of its input right now.
    edit->deleteLater();
}

// The texts are copied first because clearing the chips empties m_tagTexts too. Every chip is a
// new read-only object afterwards, so chip pointers taken before this call must not be used as
// entries of the list.
void CNoteTagInStatusBar::RebuildTags() {
    const QStringList texts = m_tagTexts;
    m_bOverflow = false;
    RemoveTagAllFromQueue();
    for (const QString& text : texts) AddTag(text);
}

void CNoteTagInStatusBar::ReloadTags() {
    // Rebuilding now would throw away the text being typed.
    if (IsEditActive()) return;
    m_icon->hide();
    RemoveTagAllFromQueue();
    LoadNoteTag();
    m_icon->show();
    RelayoutFrame();
}

// The frame goes first because the number of rows may have changed the strip's size. LayOut
// follows in any case, since an unchanged size brings no resize event.
void CNoteTagInStatusBar::RelayoutFrame() {
    if (m_frameLayout) m_frameLayout();
    LayOut();
}

// Deferred to the event loop so that LayOut can ask for a new layout without re-entering itself.
// With the strip as context, the call is dropped if the strip is destroyed first.
void CNoteTagInStatusBar::PostRelayoutFrame() {
    QTimer::singleShot(0, this, [this] { RelayoutFrame(); });
}

void CNoteTagInStatusBar::FillTagSuggestions(CACEdit* edit) {
    if (edit == nullptr) return;
    std::vector<std::string> tags;
    if (TagManager::getLibraryTagCount() > 0) TagManager::getLibraryTagList(tags);
    edit->GetList().SetMode(true);
    edit->m_nMode = CACEdit::kModeStandard;
    for (const std::string& tag : tags)
        edit->AddSearchString(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())));
}

void CNoteTagInStatusBar::OnClickedTagPlusBtn() {
    ORVI_LOG(1, kLogPrefix, "CNoteTagInStatusBar::OnClickedTagPlusBtn()");
    if (IsEditActive()) {
        // The add button again: the typed tag is kept.
        CACEdit* typing = m_tagEdits.last();
        // Marks the input as one to keep before the focus leaves the chip, which ends the typing.
        // A chip still editable afterwards, as after a duplicate tag, keeps its turn and no second
        // one is opened.
        typing->m_bCommit = 1;
        setFocus(Qt::OtherFocusReason);
        if (IsEditActive()) return;
    }
    // Fixed when the chip opens, so that switching notes or pages while typing does not redirect
    // the tag.
    m_target = NoteTagTarget::Active();
    if (!m_target.view) {
        ORVI_LOG(1, kLogPrefix, "OnClickedTagPlusBtn(): NoteHelper is NULL ! ");
        return;
    }
    setUpdatesEnabled(false);
    AddTag(QString(kPlaceholderLength, QLatin1Char(' ')));
    RebuildTags();
    RelayoutFrame();
    // Fetched after RebuildTags, which has replaced the chip AddTag made. Clearing the text leaves
    // the width measured from the blanks.
    CACEdit* edit = m_tagEdits.last();
    edit->setReadOnly(false);
    edit->clear();
    edit->setFocus(Qt::OtherFocusReason);
    FillTagSuggestions(edit);
    setUpdatesEnabled(true);
}

// Accepts a report from the last chip alone. An empty or refused tag drops the chip; a stored one
// replaces the blanks in m_tagTexts before the rebuild.
void CNoteTagInStatusBar::OnACEditInputEnded(CACEdit* edit, QString* text) {
    if (m_tagEdits.isEmpty() || m_tagEdits.last() != edit || text == nullptr) return;
    const qsizetype newest = m_tagEdits.size() - 1;
    const QString t = TrimBlanks(*text);
    ORVI_LOG(1, kLogPrefix, "CNoteTagInStatusBar::OnUserACEditInputComplete()");
    // The last entry is left out because it holds the chip's own placeholder. The comparison uses
    // full tags and respects case.
    if (!t.isEmpty() && m_tagTexts.mid(0, newest).contains(t)) {
        // This dialog is never shown; it just composes the message text.
        COneButtonDialog texts;
        texts.SetDuplicateTagMessage(t);
        QPointer<CACEdit> chip(edit);
        ShowMessage(KavelString(110), texts.m_strMessage, KavelString(59448));
        if (chip.isNull() || m_tagEdits.isEmpty() || m_tagEdits.last() != chip) return;
        // Typing goes on in the same chip, and m_target is left set so that the next attempt still
        // goes to the page it was opened for.
        chip->setReadOnly(false);
        // The box gave the activation back; the focus, still on its way out of the chip, comes
        // back once that is done.
        QTimer::singleShot(0, chip, [chip] {
            if (chip.isNull() || chip->isReadOnly()) return;
            chip->window()->activateWindow();
            chip->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    // Copied and cleared before the work starts, as the target belongs to this one input.
    const NoteTagTarget target = m_target;
    m_target = NoteTagTarget();
    setUpdatesEnabled(false);
    if (!t.isEmpty() && CNoteTagStore::AddTagToNote(target, t, "AddTagToNote(): ")) {
        m_tagTexts[newest] = t;
        const QByteArray utf8 = t.toUtf8();
        // createTag must stay first in the condition: the library needs the tag whichever view it
        // shows, while the notice is sent just for a newly created tag in the tag view.
        if (TagManager::createTag(
                std::string(utf8.constData(), static_cast<size_t>(utf8.size()))) &&
            GetLibraryViewType() == kTagViewType)
            SendToLibraryBar(kLibraryChanged, 0, 0);
    } else {
        DropChip(static_cast<int>(newest));
    }
    RebuildTags();
    RelayoutFrame();
    setUpdatesEnabled(true);
    // The chip was for a note that is no longer the active one: the strip shows the active
    // note's tags again.
    if (target.view.data() != NoteTagTarget::Active().view.data()) ReloadTags();
}

void CNoteTagInStatusBar::OnACEditCloseBox(CACEdit* edit) {
    const qsizetype index = m_tagEdits.indexOf(edit);
    if (index < 0 || (IsEditActive() && index == m_tagEdits.size() - 1)) return;
    // Taken from m_tagTexts before DropChip removes it, as the chip itself may show a shortened
    // text.
    const QString tag = m_tagTexts.value(index);
    const NoteTagTarget target = NoteTagTarget::Active();
    setUpdatesEnabled(false);
    DropChip(static_cast<int>(index));
    CNoteTagStore::DeleteTagToNote(target, tag, "DeleteTagToNote(): ");
    RebuildTags();
    RelayoutFrame();
    // Comes after the removal from the page, so the search through the open notes no longer finds
    // the tag there.
    CNoteTagStore::ForgetTagIfUnused(tag, NotePathOf(target));
    setUpdatesEnabled(true);
}

void CNoteTagInStatusBar::OnClickedExpandBtn() {
    m_bExpanded = !m_bExpanded;
    if (m_bExpanded)
        m_collapse.start();
    else
        m_collapse.stop();
    PostRelayoutFrame();
}

void CNoteTagInStatusBar::LayOut() {
    if (width() == 0 || height() == 0) return;
    m_bOverflow = false;
    // The anchor depends on overflow and overflow on the anchor. In a strip 300 wide the first
    // pass starts at 280; if the chips wrap, the second starts at 262 to make room for the expand
    // button. The LayoutButtons call after the loop then places the icon by the final chips.
    for (int pass = 0; pass < 2; ++pass) {
        LayoutButtons();
        if (!m_tagEdits.isEmpty()) LayoutTags(m_rcAnchor);
    }
    LayoutButtons();
    m_expand->setVisible(m_bOverflow);
    const int H = RowHeight();
    // Brings the hidden rows into view: with 3 rows of 24, chips at y -47, -23 and 1 move to 1, 25
    // and 49.
    if (m_bExpanded) {
        const int down = (m_nRows - 1) * H;
        for (CACEdit* edit : m_tagEdits) edit->move(edit->x(), edit->y() + down);
    }
    // The chips fit on one row again, so the strip collapses by itself and the frame takes the
    // extra height back in a later layout.
    if (m_bExpanded && !m_bOverflow) {
        m_bExpanded = false;
        m_collapse.stop();
        PostRelayoutFrame();
    }
    const bool panel = m_bExpanded && m_bOverflow;
    const int upper = panel ? (m_nRows - 1) * H : 0;
    // Limits the widget to the rounded panel plus the full bottom row. What lies outside, such as
    // the column right of the panel, is not drawn and takes no mouse input.
    if (panel) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(2, 0, width() - 18 - 2, upper), 1.5, 1.5);
        setMask(QRegion(rounded.toFillPolygon().toPolygon()) |
                QRegion(0, upper, width(), height() - upper));
    } else {
        clearMask();
    }
    // Chips over the white panel are white; the bottom row takes the bar's colour.
    const QRect upperRows(0, 0, width(), panel ? height() - H : 0);
    for (CACEdit* edit : m_tagEdits) {
        QPalette colours = edit->palette();
        const bool onPanel = panel && edit->isReadOnly() && upperRows.intersects(edit->geometry());
        colours.setColor(QPalette::Base,
                         onPanel ? QColor(255, 255, 255) : palette().color(QPalette::Button));
        edit->setPalette(colours);
    }
    update();
}

void CNoteTagInStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void CNoteTagInStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!(m_bExpanded && m_bOverflow)) return;
    const int w = width() - 16;
    const int h = (m_nRows - 1) * RowHeight();
    // The corner tiles alone need 16 pixels in each direction; at that size or below there is no
    // middle to fill.
    if (w <= 2 * kTile || h <= 2 * kTile) return;
    QImage panel(w, h, QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    {
        // This inner block ends the painter on the image before the image itself is drawn.
        QPainter p(&panel);
        p.fillRect(QRect(kTile, kTile, w - 2 * kTile, h - 2 * kTile), Qt::white);
        // Owns the pictures while the raw pointers in images are in use. A picture that fails to
        // load leaves a null entry and its piece is skipped.
        std::unique_ptr<Orvi::CGdiPlusBitmapResource> tiles[8];
        const QImage* images[8] = {};
        for (int i = 0; i < 8; ++i) {
            tiles[i] = KavelPicture(kFrameTiles[i]);
            const QImage* image = tiles[i] != nullptr ? tiles[i]->GetGdiplusBitmap() : nullptr;
            images[i] = image != nullptr && !image->isNull() ? image : nullptr;
        }
        p.save();
        // Edges are laid in steps of 8 and may overrun. With w at 100 the last top tile starts at
        // 88 and would reach 96; the clip cuts it at 92, where the corner begins.
        p.setClipRect(QRect(kTile, 0, w - 2 * kTile, h));
        for (int x = kTile; x < w - kTile; x += kTile) {
            if (images[1] != nullptr) p.drawImage(QRect(x, 0, kTile, kTile), *images[1]);
            if (images[6] != nullptr) p.drawImage(QRect(x, h - kTile, kTile, kTile), *images[6]);
        }
        p.setClipRect(QRect(0, kTile, w, h - 2 * kTile));
        for (int y = kTile; y < h - kTile; y += kTile) {
            if (images[3] != nullptr) p.drawImage(QRect(0, y, kTile, kTile), *images[3]);
            if (images[4] != nullptr) p.drawImage(QRect(w - kTile, y, kTile, kTile), *images[4]);
        }
        p.restore();
        if (images[0] != nullptr) p.drawImage(QRect(0, 0, kTile, kTile), *images[0]);
        if (images[2] != nullptr) p.drawImage(QRect(w - kTile, 0, kTile, kTile), *images[2]);
        if (images[5] != nullptr) p.drawImage(QRect(0, h - kTile, kTile, kTile), *images[5]);
        if (images[7] != nullptr)
            p.drawImage(QRect(w - kTile, h - kTile, kTile, kTile), *images[7]);
    }
    painter.drawImage(0, 0, panel);
}
