/*
 * Offers a fixed set of grid spacings as icons and previews each pick in the editor. The owner
 * sets m_fGridSize before the dialog is shown; the first show turns it into a choice, fills the
 * list and disables OK. Clicks and handled keys meet in ApplyChoice, which sends the spacing and
 * enables OK only for a choice other than the initial one. Closing sends no spacing, so the
 * dialog's result alone tells the caller whether the last preview was accepted.
 */
#include "Note/PageOptionGridView.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <cmath>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditView.h"
#include "orvi/Log.h"

namespace {

constexpr int UM_GRID_SIZE = 1255;
// The spacings' open ranges: choice i + 1 for a spacing above kLower[i] and below kUpper[i].
constexpr float kLower[] = {0.0f, 37.0f, 73.0f, 91.0f};
constexpr float kUpper[] = {37.0f, 73.0f, 91.0f, 127.0f};
// Four steps take 4 x 88 = 352 pixels, which leaves 8 of the list's 360 spare.
constexpr int kItemStep = 88;
constexpr int kRowStep = 93;

}  // namespace

// Maps a spacing to the choice selected at opening. 36 gives 1, 50 gives 2, 80 gives 3 and 100
// gives 4. Both ends of a range are excluded, so exactly 37, 73 or 91 gives 0, as do 0, 127 and
// anything outside or not finite.
int CPageOptionGridView::ChoiceForSpacing(float spacing) {
    if (!std::isfinite(spacing)) return 0;
    for (int i = 0; i < 4; ++i) {
        if (spacing > kLower[i] && spacing < kUpper[i]) return i + 1;
    }
    return 0;
}

QImage CPageOptionGridView::ChoiceIcon(int pictureId) {
    const QImage picture = LoadPngResourceImage(static_cast<unsigned>(pictureId));
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
    QImage opaque(picture.size(), QImage::Format_RGB32);
    if (opaque.isNull()) return {};
    // Transparent parts of the picture come out black, since it is drawn over this fill. The inner
    // block ends the first painter before its image is used as a source.
    opaque.fill(Qt::black);
    {
        QPainter p(&opaque);
        p.drawImage(0, 0, picture);
    }
    QImage icon(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is scaled to leave a transparent border one pixel wide on each side.
    p.drawImage(QRect(1, 1, kIconSide - 2, kIconSide - 2), opaque);
    return icon;
}

CPageOptionGridView::CPageOptionGridView(QObject* editor, QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_editor(editor),
      m_font(KavelDialogFont(QFont::Normal)),
      m_list(new QListWidget(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    m_list->setObjectName(QStringLiteral("GridList"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Fixed);
    m_list->setWrapping(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setIconSize(QSize(kIconSide, kIconSide));
    m_list->setGridSize(QSize(kItemStep, kRowStep));
    // Four items a row: the 360-pixel list holds them only without a frame or scroll bar.
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ApplyChoice(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        // The initial choice cannot be accepted this way, in line with the disabled OK button.
        // Nothing is sent here because the first click of the pair has already gone through
        // ApplyChoice.
        if (row >= 0 && row != m_nInitial) done(IDOK);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CPageOptionGridView::~CPageOptionGridView() = default;

void CPageOptionGridView::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    if (!m_initialised) {
        // Setup runs once; repeating it on a later show would put the selection back to the
        // initial choice.
        m_initialised = true;
        OnInitDialog();
    }
}

void CPageOptionGridView::OnInitDialog() {
    ORVI_LOG(1, "[APP] ", "CPageOptionGridView::OnInitDialog()");
    m_nInitial = ChoiceForSpacing(m_fGridSize);
    m_nCurrent = m_nInitial;
    DrawGridImage();
    setWindowTitle(KavelString(3397));
    setFixedSize(kClientWidth, kClientHeight);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    const int w = width();
    const int h = height();
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    m_ok->setFont(m_font);
    m_cancel->setFont(m_font);
    // Placed from the bottom right corner, so the fixed size has to be set first. OK ends at w -
    // 99 and Cancel starts at w - 91, a gap of 8 pixels.
    m_ok->setGeometry(w - 185, h - 31, 86, 26);
    m_cancel->setGeometry(w - 91, h - 31, 86, 26);
    m_ok->setEnabled(false);
    m_list->setGeometry(5, 5, 360, 181);
    // Selecting a row in code does not raise itemClicked, so opening the dialog sends no preview.
    m_list->setCurrentRow(m_nInitial);
    if (QListWidgetItem* item = m_list->item(m_nInitial)) m_list->scrollToItem(item);
    m_list->setFocus();
}

void CPageOptionGridView::DrawGridImage() {
    m_list->clear();
    for (int id : kPictures) {
        // A picture that cannot be made keeps its place, so item i is always choice i.
        const QImage icon = ChoiceIcon(id);
        auto* item = new QListWidgetItem(m_list);
        if (!icon.isNull()) item->setIcon(QIcon(QPixmap::fromImage(icon)));
        // The explicit size gives an item without an icon the same cell as the others.
        item->setSizeHint(QSize(kItemStep, kRowStep));
    }
}

void CPageOptionGridView::ApplyChoice(int choice) {
    // The range check must come before kSpacings is indexed. A row of -1 ends here too, with OK
    // disabled and nothing sent.
    if (choice < 0 || choice >= kChoiceCount) {
        m_ok->setEnabled(false);
        return;
    }
    m_nCurrent = choice;
    m_ok->setEnabled(choice != m_nInitial);
    // Sent for the initial choice as well, so going back to it replaces the preview of another
    // one.
    SendKavelMessage(m_editor, UM_GRID_SIZE, kSpacings[choice], 0);
}

void CPageOptionGridView::Choose(int choice) {
    if (choice < 0 || choice >= m_list->count()) return;
    m_list->setCurrentRow(choice);
    m_list->scrollToItem(m_list->item(choice));
    // Called directly because a row set in code raises no click.
    ApplyChoice(choice);
}

bool CPageOptionGridView::HandleKey(int key) {
    const int selected = m_list->currentRow();
    switch (key) {
        case Qt::Key_Left:
            if (selected > 0) Choose(selected - 1);
            return true;
        case Qt::Key_Right:
            // With no row selected (-1), Right picks choice 0. On the last choice it does nothing
            // but is still consumed, so the selection does not wrap.
            if (selected != kChoiceCount - 1) Choose(selected < 0 ? 0 : selected + 1);
            return true;
        case Qt::Key_Down:
            Choose(kChoiceCount - 1);
            return true;
        case Qt::Key_Up:
            // Up acts only from the last choice, jumping to 0 as the reverse of Down. Elsewhere
            // the false result leaves the key unconsumed.
            if (m_nCurrent != kChoiceCount - 1) return false;
            Choose(0);
            return true;
        default:
            return false;
    }
}

bool CPageOptionGridView::eventFilter(QObject* watched, QEvent* event) {
    // The list has the focus, so its keys are caught here before its own navigation, which would
    // move the row without a preview.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return CKavelDialog::eventFilter(watched, event);
}

bool CPageGridDialogRunner::Run(CNoteEditView& view, int spacing) {
    CPageOptionGridView dialog(&view, view.window());
    // Must be set before DoModal, because the first show reads it to find the initial choice.
    dialog.m_fGridSize = static_cast<float>(spacing);
    return dialog.DoModal() == IDOK;
}
