// The page bookmark dialog and the editor's box over it.

#include "Note/PageIndexDlg.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/PageIndexColors.h"
#include "NoteHelper/NoteHelper.h"
#include "PageIndexManager/PageIndexManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Template 657 in pixels, and its parts.
constexpr int kDlgWidth = 473;
constexpr int kDlgHeight = 296;
constexpr int kDlgPanelInsetX = 40;
constexpr int kDlgPanelTop = 70;
constexpr int kDlgPanelBottomInset = 65;
constexpr int kDlgRadioX = 40;
constexpr int kDlgNoIndexY = 5;
constexpr int kDlgIndexY = 35;
constexpr int kDlgRadioWidth = 90;
constexpr int kDlgRadioHeight = 29;
constexpr int kDlgSwatchSide = 30;
// Swatches 26 dialog units apart, seven in the first row.
constexpr int kDlgSwatchStep = 39;
constexpr int kDlgSwatchesPerRow = 7;
constexpr int kDlgSwatchX = 120;
constexpr int kDlgSwatchY = 120;
constexpr int kDlgLabelX = 55;
constexpr int kDlgEditX = 120;
constexpr int kDlgEditY = 80;
constexpr int kDlgEditWidth = 290;
constexpr int kDlgEditHeight = 28;
// Room for 11 characters, each possibly a surrogate pair: the 11th is cut with a notice.
constexpr int kDlgEditLimit = 22;
constexpr int kDlgButtonHeight = 26;
constexpr int kDlgButtonPad = 53;
constexpr int kDlgOkRight = 170;
constexpr int kDlgCancelRight = 90;
constexpr int kDlgButtonBottom = 35;

const QColor kDlgFace(240, 240, 240);
const QColor kDlgFrame(180, 180, 180);
const QColor kDlgLight(216, 216, 216);

enum TextId {
    kDlgTextNoIndex = 59496,
    kDlgTextIndex = 59497,
    kDlgTextTitle = 59495,
    kDlgTextColor = 59498,
    kDlgTextCaption = 59503,
    kDlgTextOk = 59441,
    kDlgTextCancel = 59442,
    kDlgTextError = 2088,
    kDlgTextTooLong = 59502,
    kDlgTextClose = 59448,
};

QString StripTitleLeadingBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    return text.mid(i);
}

}  // namespace

// ---- Swatch and veil

CPageIndexDlgColorPalette::CPageIndexDlgColorPalette(int id, const QColor& colour, QWidget* parent)
    : QWidget(parent),
      m_id(id),
      m_colour(colour),
      m_picture(QStringLiteral(":/kavel/PNG/1746.png")) {
    setObjectName(QString::number(id));
    setFixedSize(kDlgSwatchSide, kDlgSwatchSide);
}

void CPageIndexDlgColorPalette::SetSelected(bool selected) {
    m_bSelected = selected;
    update();
}

void CPageIndexDlgColorPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = rect();
    p.fillRect(area, m_colour);
    if (!m_picture.isNull()) p.drawImage(area, m_picture);
    if (m_bSelected) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(area.left() + 2, area.top() + 2),
                         QPoint(area.right() - 1, area.bottom() - 1)));
    }
}

void CPageIndexDlgColorPalette::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->pos()))
        emit clicked(m_id);
}

CPageIndexDlgDim::CPageIndexDlgDim(QWidget* parent)
    : QWidget(parent), m_picture(QStringLiteral(":/kavel/PNG/1747.png")) {
    setObjectName(QStringLiteral("32987"));
}

void CPageIndexDlgDim::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_picture.isNull()) p.drawImage(rect(), m_picture);
}

// ---- The dialog

CPageIndexDlg::CPageIndexDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("CPageIndexDlg"));
    setFixedSize(kDlgWidth, kDlgHeight);
    const QFont font = KavelDialogFont(QFont::Normal);
    setFont(font);
    m_noIndex = new QRadioButton(this);
    m_noIndex->setObjectName(QString::number(kNoIndexRadio));
    m_index = new QRadioButton(this);
    m_index->setObjectName(QString::number(kIndexRadio));
    m_titleLabel = new QLabel(this);
    m_colorLabel = new QLabel(this);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QString::number(kTitleEdit));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("2"));
    for (int i = 0; i < PageIndexColors::kCount; ++i) {
        auto* swatch = new CPageIndexDlgColorPalette(
            kFirstSwatch + i, PageIndexColors::FromColorRef(PageIndexColors::kColorRefs[size_t(i)]),
            this);
        const int row = i / kDlgSwatchesPerRow;
        const int column = i % kDlgSwatchesPerRow;
        swatch->move(kDlgSwatchX + column * kDlgSwatchStep, kDlgSwatchY + row * kDlgSwatchStep);
        connect(swatch, &CPageIndexDlgColorPalette::clicked, this, &CPageIndexDlg::OnSwatch);
        m_swatches[size_t(i)] = swatch;
    }
    m_dim = new CPageIndexDlgDim(this);
    m_dim->hide();
    connect(m_noIndex, &QRadioButton::clicked, this, &CPageIndexDlg::OnNoIndex);
    connect(m_index, &QRadioButton::clicked, this, &CPageIndexDlg::OnIndex);
    connect(m_titleEdit, &QLineEdit::textChanged, this, &CPageIndexDlg::OnTitleChanged);
    connect(m_ok, &QPushButton::clicked, this, &CPageIndexDlg::OnOk);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CPageIndexDlg::~CPageIndexDlg() = default;

void CPageIndexDlg::SetPageIndex(const QString& title, const QString& colourName) {
    m_strTitle = title;
    m_nSelectColor = static_cast<int16_t>(PageIndexColors::PositionOfName(colourName));
    m_strColorName = m_nSelectColor >= 0 ? colourName : QString();
    m_nIndex = 1;
}

void CPageIndexDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
    if (m_nIndex == 1 && m_titleEdit->isEnabled()) {
        m_titleEdit->setFocus();
        m_titleEdit->selectAll();
    }
}

void CPageIndexDlg::OnInitDialog() {
    m_initialised = true;
    setWindowTitle(KavelString(kDlgTextCaption));
    m_noIndex->setText(KavelString(kDlgTextNoIndex));
    m_index->setText(KavelString(kDlgTextIndex));
    m_titleLabel->setText(KavelString(kDlgTextTitle));
    m_colorLabel->setText(KavelString(kDlgTextColor));
    m_ok->setText(KavelString(kDlgTextOk));
    m_cancel->setText(KavelString(kDlgTextCancel));
    const int w = QFontMetrics(font()).horizontalAdvance(KavelString(kDlgTextOk));

    m_titleEdit->setMaxLength(kDlgEditLimit);
    m_titleEdit->setGeometry(kDlgEditX, kDlgEditY, kDlgEditWidth, kDlgEditHeight);
    m_titleEdit->setTextMargins(2, 0, 2, 0);
    m_titleLabel->setGeometry(kDlgLabelX, kDlgEditY, kDlgEditX - kDlgLabelX - 5, kDlgEditHeight);
    m_colorLabel->setGeometry(kDlgLabelX, kDlgSwatchY, kDlgSwatchX - kDlgLabelX - 5,
                              kDlgSwatchSide);
    m_dim->setGeometry(
        QRect(QPoint(kDlgPanelInsetX, kDlgPanelTop),
              QPoint(kDlgWidth - kDlgPanelInsetX - 1, kDlgHeight - kDlgPanelBottomInset - 1)));
    m_noIndex->setGeometry(kDlgRadioX, kDlgNoIndexY, kDlgRadioWidth, kDlgRadioHeight);
    m_index->setGeometry(kDlgRadioX, kDlgIndexY, kDlgRadioWidth, kDlgRadioHeight);
    m_ok->setGeometry(kDlgWidth - w - kDlgOkRight, kDlgHeight - kDlgButtonBottom, w + kDlgButtonPad,
                      kDlgButtonHeight);
    m_cancel->setGeometry(kDlgWidth - w - kDlgCancelRight, kDlgHeight - kDlgButtonBottom,
                          w + kDlgButtonPad, kDlgButtonHeight);

    ControlsFromMembers();
    EnableIndexControls(m_nIndex == 1);
    if (m_nIndex == 1) {
        if (m_nSelectColor >= 0) SelectSwatch(m_nSelectColor);
        m_ok->setEnabled(!m_strTitle.isEmpty() && !m_strColorName.isEmpty());
    } else {
        m_dim->show();
        m_dim->raise();
        m_ok->setEnabled(false);
    }
}

void CPageIndexDlg::ControlsFromMembers() {
    m_writing = true;
    (m_nIndex == 1 ? m_index : m_noIndex)->setChecked(true);
    if (m_titleEdit->text() != m_strTitle) m_titleEdit->setText(m_strTitle);
    m_writing = false;
}

void CPageIndexDlg::EnableIndexControls(bool enable) {
    setUpdatesEnabled(false);
    m_titleLabel->setEnabled(enable);
    m_colorLabel->setEnabled(enable);
    m_titleEdit->setEnabled(enable);
    for (CPageIndexDlgColorPalette* swatch : m_swatches) {
        swatch->setEnabled(enable);
        swatch->update();
    }
    setUpdatesEnabled(true);
    if (enable) {
        m_titleEdit->setFocus();
        m_titleEdit->selectAll();
    }
}

void CPageIndexDlg::SelectSwatch(int position) {
    for (int i = 0; i < PageIndexColors::kCount; ++i)
        m_swatches[size_t(i)]->SetSelected(i == position);
}

void CPageIndexDlg::OnNoIndex() {
    if (m_nIndex != 1) return;
    m_nIndex = 0;
    EnableIndexControls(false);
    ControlsFromMembers();
    m_dim->show();
    m_dim->raise();
    // There is a bookmark to remove.
    m_ok->setEnabled(!m_strTitle.isEmpty() || !m_strColorName.isEmpty());
}

void CPageIndexDlg::OnIndex() {
    if (m_nIndex == 1) return;
    m_nIndex = 1;
    EnableIndexControls(true);
    ControlsFromMembers();
    m_dim->hide();
    if (m_strTitle.isEmpty() || m_strColorName.isEmpty()) m_ok->setEnabled(false);
}

void CPageIndexDlg::OnSwatch(int id) {
    const int position = id - kFirstSwatch;
    if (position < 0 || position >= PageIndexColors::kCount) return;
    SelectSwatch(position);
    m_nSelectColor = static_cast<int16_t>(position);
    m_strColorName = PageIndexColors::NameAt(position);
    if (!m_strTitle.isEmpty() && !m_ok->isEnabled()) m_ok->setEnabled(true);
}

void CPageIndexDlg::OnTitleChanged() {
    if (m_writing) return;
    QString title = StripTitleLeadingBlanks(m_titleEdit->text());
    const bool tooLong = PageIndexColors::CodePointCount(title) > kMaxTitle;
    if (tooLong) title = PageIndexColors::LeftCodePoints(title, kMaxTitle);
    m_strTitle = title;
    if (m_titleEdit->text() != title) {
        m_writing = true;
        m_titleEdit->setText(title);
        m_writing = false;
    }
    if (tooLong && m_notice == nullptr) {
        auto* box = new COneButtonDialog(this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->SetTitle(KavelString(kDlgTextError));
        QString text = KavelString(kDlgTextTooLong);
        text.replace(QLatin1String("%1"), QString::number(kMaxTitle));
        box->SetMessage(text);
        box->m_strButtonText = KavelString(kDlgTextClose);
        m_notice = box;
        QPointer<CPageIndexDlg> alive(this);
        connect(box, &QDialog::finished, this, [this, alive](int result) {
            if (alive.isNull()) return;
            m_notice = nullptr;
            if (result == IDCANCEL && m_titleEdit->isEnabled()) {
                m_titleEdit->setFocus();
                m_titleEdit->selectAll();
            }
        });
        box->open();
    }
    if (m_strColorName.isEmpty()) return;
    if (!m_strTitle.isEmpty()) {
        if (!m_ok->isEnabled()) m_ok->setEnabled(true);
    } else if (m_ok->isEnabled()) {
        m_ok->setEnabled(false);
    }
}

void CPageIndexDlg::OnOk() {
    if (m_strTitle.isEmpty() && m_strColorName.isEmpty()) {
        done(IDCANCEL);
        return;
    }
    if (m_nIndex == 1) {
        // Both are needed for a bookmark.
        done(!m_strTitle.isEmpty() && !m_strColorName.isEmpty() ? IDOK : IDCANCEL);
        return;
    }
    RemovePageIndex();
    done(IDCANCEL);
}

void CPageIndexDlg::RemovePageIndex() {
    ControlCore::NoteHelper* note = m_context.note;
    ControlCore::PageIndexManager* index = m_context.index;
    if (note == nullptr || index == nullptr || !note->isConstructed()) return;
    const std::string title = index->getPageIndexTitle(m_nPage);
    const std::string colour = index->getPageIndexColor(m_nPage);
    Orvi::PageDoc* page = note->getPageDoc(m_nPage);
    if ((title.empty() && colour.empty()) || page == nullptr) return;
    ORVI_LOG(1, kLogPrefix, "CPageIndexDlg::OnBnClickedOk() : remove");
    index->removePageIndex(page, true);
    index->loadPageIndexInfo();
    if (m_context.document != nullptr) m_context.document->SetPageThumbnailValue(m_nPage, -1);
    if (m_context.redrawTile) m_context.redrawTile(m_nPage);
    note->invalidateCanvas();
    note->setNoteChanged(true);
    if (m_context.document != nullptr)
        m_context.document->SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
}

void CPageIndexDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = rect();
    p.fillRect(area, kDlgFace);
    const QRect panel(QPoint(kDlgPanelInsetX, kDlgPanelTop),
                      QPoint(area.right() - kDlgPanelInsetX, area.bottom() - kDlgPanelBottomInset));
    p.setPen(kDlgFrame);
    p.setBrush(Qt::white);
    p.drawRect(panel.adjusted(0, 0, -1, -1));
    const int line = area.height() - 45;
    p.drawLine(0, line, area.width(), line);
    p.setPen(kDlgLight);
    p.drawLine(0, line + 1, area.width(), line + 1);
}

void CPageIndexDlg::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll) && m_titleEdit->isEnabled()) {
        m_titleEdit->selectAll();
        event->accept();
        return;
    }
    CKavelDialog::keyPressEvent(event);
}

// ---- The editor's box

bool CPageIndexBox::Run(QWidget* parent, bool editMode, const QString& title, const QString& colour,
                        QString* chosenTitle, QString* chosenColour) {
    CPageIndexDlg dialog(parent);
    if (editMode) dialog.SetPageIndex(title, colour);
    dialog.m_nPage = m_page;
    if (auto* view = qobject_cast<CNoteEditView*>(parent)) {
        QPointer<CNoteEditView> alive(view);
        CPageIndexDlg::NoteContext context;
        context.note = view->GetNoteHelper();
        context.index = view->Listeners().pageIndexManager.get();
        context.document = &view->GetDocument();
        context.redrawTile = [alive](int page) {
            if (!alive.isNull()) alive->SendToChildFrame(UM_NOTE_PAGE_THUMBNAIL_CHANGED, page, 0);
        };
        dialog.SetNoteContext(std::move(context));
    }
    if (beforeRun) beforeRun(dialog);
    const int result = dialog.DoModal();
    if (result != IDOK) return false;
    if (chosenTitle != nullptr) *chosenTitle = dialog.GetTitle();
    if (chosenColour != nullptr) *chosenColour = dialog.GetColorName();
    return true;
}
