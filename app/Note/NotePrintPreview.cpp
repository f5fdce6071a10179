/*
 * Lets the user look through a note before printing it, one page at a time in the grid view or as
 * a list of thumbnails. The constructor builds and connects the controls, then calls OnInitDialog,
 * which reads the page count and orientation from the note. m_currentPage counts from 1 and drives
 * the edit, the arrows and the page view; typed text changes it only on Enter, through
 * GoToTypedPage. Keys of the child widgets pass through eventFilter first. The note is borrowed
 * and must outlive the dialog, whose destructor empties the print page list if done() never ran.
 */
#include "Note/NotePrintPreview.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/SelectButton.h"
#include "Note/PrintButton.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kPreviewLog = "[APP] ";
constexpr unsigned kPreviewBackdropId = 897;

// The leading ASCII digits of the text.
QString LeadingDigits(const QString& text) {
    // Only 0 to 9 count, where QChar::isDigit would also accept the digits of other scripts:
    // "12a3" gives "12" and "a1" gives an empty string.
    int n = 0;
    while (n < text.size() && text[n] >= QLatin1Char('0') && text[n] <= QLatin1Char('9')) ++n;
    return text.left(n);
}

}  // namespace

// ---- The page view

CNotePrintPreviewGridview::CNotePrintPreviewGridview(INotePrintPreviewNote* note, QWidget* parent)
    : QWidget(parent), m_note(note) {
    // Qt no longer clears the widget before a paint, so paintEvent has to cover the whole
    // rectangle, with the picture or with the plain colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CNotePrintPreviewGridview::OnInitialUpdate() {
    if (!m_background.isNull()) return;
    auto picture = KavelPicture(kPreviewBackdropId);
    if (const QImage* image = picture->GetGdiplusBitmap()) m_background = *image;
}

void CNotePrintPreviewGridview::SetPage(int page) {
    m_page = page;
    update();
}

QRect CNotePrintPreviewGridview::PageRect(QSize client, QSize capture) const {
    // An empty capture would lead to a division by zero; the empty rectangle makes paintEvent draw
    // no page.
    if (capture.width() <= 0 || capture.height() <= 0) return {};
    const double cw = capture.width();
    const double ch = capture.height();
    if (m_landscape) {
        // Landscape fixes the width, with 50 pixels free on each side, and derives the height: a
        // client of 900 x 700 and a capture of 1600 x 1200 give 800 x 600 at (50, 50).
        const int width = client.width() - 100;
        const int height = static_cast<int>(ch * (width / cw));
        return QRect(50, client.height() / 2 - height / 2, width, height);
    }
    // Otherwise the height is fixed, with 23 pixels free above and 16 below: a client of 800 x 639
    // and a capture of 1200 x 2400 give 300 x 600 at (250, 23).
    const int height = client.height() - 39;
    const int width = static_cast<int>(cw * (height / ch));
    return QRect(client.width() / 2 - width / 2, 23, width, height);
}

void CNotePrintPreviewGridview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_background.isNull())
        painter.fillRect(rect(), QBrush(m_background));
    else
        painter.fillRect(rect(), QColor(204, 210, 219));
    if (m_hidePage || m_note == nullptr || !m_note->HasNote()) return;
    // The note cannot change while the modal dialog is open: one capture serves every paint of
    // the same page.
    if (m_capturedPage != m_page) {
        // m_page counts from 1, CapturePage from 0. The page is recorded even if the capture came
        // back empty, so a failed one is not repeated on every paint.
        m_capture = m_note->CapturePage(m_page - 1, kCaptureScale);
        m_capturedPage = m_page;
        ++m_captures;
    }
    const QRect target = PageRect(size(), m_capture.size());
    if (target.width() <= 0 || target.height() <= 0) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_capture);
}

void CNotePrintPreviewGridview::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// ---- The dialog

CNotePrintPreview::CNotePrintPreview(INotePrintPreviewNote* note, QWidget* parent)
    : CKavelDialog(kTemplateId, parent), m_note(note) {
    if (parent != nullptr) {
        // The dialog covers the right two thirds of the parent's window: a frame 1000 wide at x
        // 100 gives x 430 and width 670, so both end at 1100.
        const QRect r = parent->window()->frameGeometry();
        setGeometry(static_cast<int>(r.left() + 0.33 * r.width()), r.top() + 20,
                    static_cast<int>(0.67 * r.width()), r.height() - 50);
    } else {
        resize(800, 600);
    }
    m_gridView = new CNotePrintPreviewGridview(note, this);
    m_gridView->setObjectName(QStringLiteral("gridView"));
    m_printButton = new CPrintButton;
    m_printButton->CreateButton(QString(), 0, QRect(10, 4, 73, 27), this, kPrintId);
    auto makeButton = [this](int id) {
        auto* button = new CSelectButton;
        button->Create(QString(), 0, QRect(0, 0, 35, 27), this, id, 0);
        return button;
    };
    m_prevButton = makeButton(kPrevId);
    m_nextButton = makeButton(kNextId);
    m_pageModeButton = makeButton(kPageModeId);
    m_thumbnailModeButton = makeButton(kThumbnailModeId);
    m_pageEdit = new QLineEdit(this);
    m_pageCountLabel = new QLabel(this);
    QFont bold = UiLogFont;
    bold.setFamily(QStringLiteral("Segoe"));
    bold.setPixelSize(20);
    bold.setBold(true);
    m_pageEdit->setFont(bold);
    m_pageCountLabel->setFont(bold);
    m_pageCountLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pageEdit->setAlignment(Qt::AlignCenter);
    m_thumbnailList = new CPrintPreviewList(this);
    m_editTimer.setSingleShot(true);
    m_editTimer.setInterval(kEditTimerMs);
    connect(&m_editTimer, &QTimer::timeout, this, &CNotePrintPreview::OnEditTimer);
    connect(m_printButton, &CPictureButton::commandIssued, this,
            &CNotePrintPreview::OnClickedPrint);
    connect(m_prevButton, &CPictureButton::commandIssued, this, &CNotePrintPreview::OnPrevPage);
    connect(m_nextButton, &CPictureButton::commandIssued, this, &CNotePrintPreview::OnNextPage);
    connect(m_pageModeButton, &CPictureButton::commandIssued, this, &CNotePrintPreview::OnPageMode);
    connect(m_thumbnailModeButton, &CPictureButton::commandIssued, this,
            &CNotePrintPreview::OnThumbnailMode);
    connect(m_pageEdit, &QLineEdit::textChanged, this, &CNotePrintPreview::OnPageEditChange);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_gridView, m_printButton, m_prevButton, m_nextButton, m_pageModeButton,
             m_thumbnailModeButton, m_pageEdit, m_thumbnailList})
        w->installEventFilter(this);
    // This comes last because OnInitDialog uses all the controls, and the text it puts in the edit
    // already runs OnPageEditChange through the connection above.
    OnInitDialog();
}

CNotePrintPreview::~CNotePrintPreview() {
    if (!m_cleared && m_note != nullptr) m_note->ClearPrintPageList();
}

void CNotePrintPreview::PlaceControls() {
    const int w = width();
    const int h = height();
    const int m = w / 2;
    m_pageEdit->setGeometry(m - 32, 6, 37, 23);
    m_pageCountLabel->setGeometry(m + 7, 8, 40, 20);
    m_printButton->setGeometry(10, 4, 73, 27);
    m_prevButton->setGeometry(m - 91, 4, 35, 27);
    m_nextButton->setGeometry(m + 56, 4, 35, 27);
    m_thumbnailModeButton->setGeometry(w - 45, 4, 35, 27);
    m_pageModeButton->setGeometry(w - 80, 4, 35, 27);
    // Both views get the same area below the 36-pixel bar; the mode decides which one is shown.
    m_gridView->setGeometry(0, 36, w, h - 36);
    m_thumbnailList->setGeometry(0, 36, w, h - 36);
}

bool CNotePrintPreview::OnInitDialog() {
    ORVI_LOG(1, kPreviewLog, "OnInitDialog()");
    m_printButton->SetIcon(927);
    m_printButton->LoadNormalImages();
    m_printButton->LoadHoverImages();
    m_printButton->LoadPressedImages();
    m_prevButton->SetImages(915, 917, 916, 914, 0);
    m_nextButton->SetImages(919, 921, 920, 918, 0);
    m_pageModeButton->SetImages(903, 905, 904, 902, 0);
    m_thumbnailModeButton->SetImages(907, 909, 908, 906, 0);
    PlaceControls();
    m_thumbnailList->hide();
    m_gridView->OnInitialUpdate();
    const bool hasNote = m_note != nullptr && m_note->HasNote();
    m_thumbnailList->Init(hasNote ? m_note->GetPages() : PrintPreviewPages{});
    if (!hasNote) return false;
    // The count must be set before ShowCurrentPage: filling the edit runs OnPageEditChange, which
    // caps the number at m_pageCount.
    m_pageCount = std::max(0, m_note->GetPageCount());
    m_pageCountLabel->setText(QStringLiteral("/ %1").arg(m_pageCount));
    ShowCurrentPage();
    m_gridView->m_landscape = m_note->GetOrientation() != 0;
    m_thumbnailModeButton->SetCheck(0);
    m_pageModeButton->SetCheck(1);
    m_prevButton->setEnabled(false);
    UpdateNavigation();
    setWindowTitle(KavelString(kTitleId));
    return true;
}

void CNotePrintPreview::resizeEvent(QResizeEvent* event) {
    CKavelDialog::resizeEvent(event);
    if (m_pageEdit != nullptr) PlaceControls();
    update();
}

void CNotePrintPreview::ShowCurrentPage() {
    m_pageEdit->setText(QString::number(m_currentPage));
    UpdateNavigation();
}

void CNotePrintPreview::UpdateNavigation() {
    const bool pageMode = !m_thumbnailMode;
    m_prevButton->setVisible(pageMode);
    m_nextButton->setVisible(pageMode);
    m_pageEdit->setVisible(pageMode);
    m_pageCountLabel->setVisible(pageMode);
    // On the first and last page an arrow is about to be disabled, and Qt would pass the focus of
    // a disabled button to the next widget, so Print takes it beforehand. Of five pages, 1 and 5
    // do this; 2 to 4 leave the focus alone.
    if (m_currentPage < 2 || m_currentPage >= m_pageCount) {
        m_printButton->setGeometry(10, 4, 73, 27);
        m_printButton->setFocus(Qt::OtherFocusReason);
    }
    m_prevButton->setEnabled(m_currentPage > 1);
    m_nextButton->setEnabled(m_currentPage < m_pageCount);
}

void CNotePrintPreview::OnPrevPage() {
    if (m_currentPage - 1 < 1) {
        m_currentPage = 1;
        return;
    }
    --m_currentPage;
    ShowCurrentPage();
    m_gridView->SetPage(m_currentPage);
}

void CNotePrintPreview::OnNextPage() {
    if (m_currentPage + 1 > m_pageCount) {
        m_currentPage = std::max(1, m_pageCount);
        return;
    }
    ++m_currentPage;
    ShowCurrentPage();
    m_gridView->SetPage(m_currentPage);
}

int CNotePrintPreview::TypedValue(const QString& digits) const {
    if (digits.isEmpty()) return 0;
    bool ok = false;
    const long long value = digits.toLongLong(&ok);
    // toLongLong fails beyond 64 bits, and a smaller value above INT_MAX would not survive the
    // cast; both mean the last page. In a note of 8 pages, 99999999999 gives 8.
    if (!ok || value > INT_MAX) return m_pageCount;
    return static_cast<int>(value);
}

void CNotePrintPreview::OnPageEditChange() {
    const QString text = m_pageEdit->text();
    const QString digits = LeadingDigits(text);
    if (digits != text) {
        // Rewriting the edit runs this again with the digits alone.
        m_pageEdit->setText(digits);
        // The nested call has finished by the time setText returns; this one still holds the old
        // text and must stop.
        return;
    }
    // No page number starts with 0, but the text is not replaced at once: OnEditTimer puts the
    // current number back after kEditTimerMs, unless the edit is empty by then.
    if (digits.startsWith(QLatin1Char('0'))) {
        m_editTimer.start();
        return;
    }
    if (digits.isEmpty()) return;
    // A number too long for an int is past every page.
    bool ok = false;
    const long long value = digits.toLongLong(&ok);
    // With 8 pages, typing 12 turns the text into 8, and the nested call for 8 finds nothing to
    // change.
    if (!ok || value > m_pageCount) m_pageEdit->setText(QString::number(m_pageCount));
}

void CNotePrintPreview::OnEditTimer() {
    ORVI_LOG(1, kPreviewLog, "OnTimer()");
    if (!m_pageEdit->text().isEmpty()) m_pageEdit->setText(QString::number(m_currentPage));
    m_editTimer.stop();
}

void CNotePrintPreview::GoToTypedPage() {
    const int value = TypedValue(LeadingDigits(m_pageEdit->text()));
    if (value == m_currentPage) return;
    if (value > 0) {
        // Set before UpdateNavigation, which may move the focus to Print: the edit's FocusOut then
        // rewrites the text from m_currentPage and would bring back the old number.
        m_currentPage = value;
        UpdateNavigation();
        m_gridView->SetPage(value);
    } else {
        m_pageEdit->setText(QString::number(m_currentPage));
    }
}

void CNotePrintPreview::OnPageMode() {
    if (!m_thumbnailMode) return;
    m_thumbnailModeButton->SetCheck(0);
    m_pageModeButton->SetCheck(1);
    m_thumbnailMode = false;
    m_gridView->show();
    m_gridView->m_hidePage = false;
    m_gridView->update();
    m_thumbnailList->hide();
    UpdateNavigation();
    m_pageEdit->setEnabled(true);
}

void CNotePrintPreview::OnThumbnailMode() {
    if (m_thumbnailMode) return;
    m_pageModeButton->SetCheck(0);
    m_thumbnailModeButton->SetCheck(1);
    m_thumbnailMode = true;
    m_thumbnailList->FillPages();
    m_thumbnailList->show();
    m_gridView->hide();
    UpdateNavigation();
}

void CNotePrintPreview::OnClickedPrint() {
    if (m_note == nullptr) return;
    QStringList pages;
    for (int item : m_thumbnailList->SelectedItems()) pages << QString::number(item);
    // The note has to accept the list first; a refusal ends the command with nothing printed.
    if (!m_note->SetPrintPageList(pages)) return;
    m_note->Print();
}

bool CNotePrintPreview::ThumbnailKey(QKeyEvent* event) {
    const bool left = event->key() == Qt::Key_Left;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ControlModifier) return true;
    CPrintPreviewList* list = m_thumbnailList;
    const int count = list->GetItemCount();
    int target = 0;
    if (mods & Qt::ShiftModifier) {
        const int focused = list->GetFocusedItem();
        if (left ? focused <= 0 : focused + 1 >= count) return true;
        target = left ? focused - 1 : focused + 1;
        // Stepping back over a selected neighbour shrinks the selection.
        if (list->IsSelected(target)) list->SetSelected(focused, false);
    } else {
        const std::vector<int> selected = list->SelectedItems();
        const int first = selected.empty() ? -1 : selected.front();
        // With nothing selected, first is -1: Left does nothing and Right selects item 0, unless
        // the list is empty.
        if (left ? first <= 0 : first + 1 >= count) return true;
        list->DeselectAll();
        target = left ? first - 1 : first + 1;
    }
    list->SetSelected(target, true);
    list->FocusItem(target);
    return true;
}

bool CNotePrintPreview::PreTranslateKey(QKeyEvent* event) {
    const int key = event->key();
    if (m_thumbnailMode && (key == Qt::Key_Left || key == Qt::Key_Right))
        return ThumbnailKey(event);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is consumed whichever filtered widget has the focus, so the dialog's own handling
        // of the key does not run.
        GoToTypedPage();
        return true;
    }
    return false;
}

bool CNotePrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && PreTranslateKey(static_cast<QKeyEvent*>(event)))
        return true;
    // A number typed but not confirmed with Enter is dropped. The event still goes on, because the
    // edit needs its own FocusOut.
    if (watched == m_pageEdit && event->type() == QEvent::FocusOut)
        m_pageEdit->setText(QString::number(m_currentPage));
    return CKavelDialog::eventFilter(watched, event);
}

void CNotePrintPreview::done(int result) {
    ORVI_LOG(1, kPreviewLog, "DestroyWindow()");
    if (m_note != nullptr) m_note->ClearPrintPageList();
    // Tells the destructor that the list has been emptied, so it does not call the note again.
    m_cleared = true;
    CKavelDialog::done(result);
}
