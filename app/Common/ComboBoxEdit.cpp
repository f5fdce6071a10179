#include "Common/ComboBoxEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/StringUtils.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Kinds of box.
constexpr int kFontNameKind = 1, kFontSizeKind = 2, kPaneFontNameKind = 3, kPlainListKind = 5,
              kQuietListKind = 6;
// Sizes a typed size may take.
constexpr int kMinFontSize = 8, kMaxFontSize = 64;

bool PreviewsOnHover(int kind) {
    return kind != kPlainListKind && kind != kQuietListKind;
}

bool DrawsOwnFaces(int kind) {
    return kind == kFontNameKind || kind == kPaneFontNameKind;
}

// Each row: its background, a line along its bottom row, the text 2 pixels in from the left,
// vertically centred, in its own face for font-name lists.
class ComboRowDelegate : public QStyledItemDelegate {
public:
    explicit ComboRowDelegate(CComboBoxList* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const bool selected =
            m_list->currentRow() == index.row() && m_list->selectionModel()->isSelected(index);
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, selected ? m_list->m_clrSelBack : m_list->m_clrBack);
        painter->setPen(m_list->m_clrLine);
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        QFont font = UiLogFont;
        if (DrawsOwnFaces(m_list->m_nType)) {
            // An unknown face falls back to what the font system substitutes for it.
            font = QFont(text);
            font.setStyleHint(QFont::SansSerif);
        }
        font.setPixelSize(m_list->m_nType == kPlainListKind ? 16
                                                            : std::max(1, m_list->m_nFontHeight));
        font.setWeight(m_list->m_bBold ? QFont::Bold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(selected ? m_list->m_clrSelText : m_list->m_clrText);
        painter->drawText(r.adjusted(2, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(1, CComboBoxList::kRowHeight);
    }

private:
    CComboBoxList* m_list;
};

}  // namespace

// ---- CComboBoxEdit ----

CComboBoxEdit::CComboBoxEdit(CSkinCombo* owner) : QWidget(owner), m_owner(owner) {}

CComboBoxEdit::~CComboBoxEdit() {
    ORVI_LOG(0, kLogPrefix, "OnDestroy()");
    DeleteControl();
}

void CComboBoxEdit::CreateControl(unsigned style) {
    ORVI_LOG(0, kLogPrefix, "CreateControl()");
    if (style & ES_NUMBER) m_nAlign = 1;
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("ComboEdit"));
    m_pEdit->setFrame(false);
    m_pEdit->setAlignment(m_nAlign == 1   ? Qt::AlignHCenter
                          : m_nAlign == 2 ? Qt::AlignRight
                                          : Qt::AlignLeft);
    if (style & ES_NUMBER)
        m_pEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pEdit));
    if (style & ES_READONLY) m_pEdit->setReadOnly(true);
    m_pEdit->setGeometry(0, 0, 40, 20);
    m_pEdit->installEventFilter(this);
    m_pEdit->show();
    SetFontToEditbox(m_bBold != 0, m_nFontHeight);
    SetBackColorToEditbox(m_clrBack);
}

void CComboBoxEdit::DeleteControl() {
    if (m_pEdit == nullptr) return;
    ORVI_LOG(0, kLogPrefix, "DeleteControl()");
    m_pEdit->removeEventFilter(this);
    delete m_pEdit;
    m_pEdit = nullptr;
}

void CComboBoxEdit::RepositionControl() {
    ORVI_LOG(0, kLogPrefix, "RepositionControl()");
    if (m_pEdit == nullptr) return;
    const int l = 0, t = 0, r = width(), b = height(), B = m_nBorder;
    m_pEdit->setGeometry(l + B, t + B + 2, r - B - (l + B), b - B - (t + B + 2));
}

void CComboBoxEdit::SetBackColorToEditbox(QColor colour) {
    ORVI_LOG(0, kLogPrefix, "SetBackColorToEditbox()");
    m_clrBack = colour;
    if (m_pEdit == nullptr) return;
    QPalette palette = m_pEdit->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Text, m_clrText);
    m_pEdit->setPalette(palette);
}

void CComboBoxEdit::SetFontToEditbox(bool bold, int height) {
    ORVI_LOG(0, kLogPrefix, "SetFontToEditbox()");
    m_font = UiLogFont;
    m_font.setPixelSize(std::max(1, height));
    m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    if (m_pEdit) m_pEdit->setFont(m_font);
}

void CComboBoxEdit::SetFontToEditbox(const QString& face) {
    ORVI_LOG(0, kLogPrefix, "SetFontToEditbox()");
    if (face.isEmpty()) return;
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, m_nFontHeight));
    font.setWeight(m_bBold ? QFont::Bold : QFont::Normal);
    m_font = font;
    if (m_pEdit) m_pEdit->setFont(m_font);
}

void CComboBoxEdit::paintEvent(QPaintEvent*) {
    QImage face(size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(m_clrBack);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width(), h = height();
    for (int i = 0; i < m_nBorder; ++i) {
        p.setPen(m_clrBorderDark);
        p.drawLine(i, i, w - 1 - i, i);
        p.drawLine(i, i, i, h - 1 - i);
        p.setPen(m_clrBorderLight);
        p.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
        p.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
    }
    p.end();
    QPainter(this).drawImage(QPoint(0, 0), face);
}

void CComboBoxEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() > 9 && height() > 9) RepositionControl();
}

bool CComboBoxEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pEdit) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                // A click into the edit opens or closes the list (not a size box's); focus
                // moving along the focus chain does not: Qt moves it so when the focused control
                // of a form that is hidden goes, and the list would drop open by itself.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (m_nType != kFontSizeKind && reason == Qt::MouseFocusReason)
                    m_owner->ToggleList();
                break;
            }
            case QEvent::FocusOut: {
                // The user leaving the edit commits; focus taken away as windows close (or
                // by the list's popup) does not reach owners that may be going too.
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                if (m_nType == kFontSizeKind &&
                    (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                     reason == Qt::BacktabFocusReason || reason == Qt::ActiveWindowFocusReason ||
                     reason == Qt::ShortcutFocusReason))
                    m_owner->CommitTypedText();
                break;
            }
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (m_nType == kFontSizeKind && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                    m_owner->CommitTypedText();
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CComboBoxList ----

CComboBoxList::CComboBoxList(CSkinCombo* owner, QWidget* parent)
    : QListWidget(parent), m_owner(owner) {
    setObjectName(QStringLiteral("ComboList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new ComboRowDelegate(this));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, m_clrErase);
    setPalette(palette);
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { m_owner->OnPreview(); });
    connect(this, &QAbstractItemView::clicked, this, [this] {
        m_previewTimer.stop();
        m_owner->OnSelectFromList();
    });
}

int CComboBoxList::FindExact(const QString& text) const {
    for (int row = 0; row < count(); ++row)
        if (item(row)->text() == text) return row;
    return -1;
}

void CComboBoxList::SelectForPreview(int row) {
    setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (PreviewsOnHover(m_nType)) m_previewTimer.start();
    viewport()->update();
}

void CComboBoxList::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() != currentRow()) SelectForPreview(index.row());
    event->accept();
}

bool CComboBoxList::VKeyToItem(int key) {
    const int n = count();
    const int idx = std::max(0, currentRow());
    switch (key) {
        case Qt::Key_PageUp:
            if (idx != 0) SelectForPreview(std::max(0, idx - 8));
            return true;
        case Qt::Key_PageDown:
            if (idx < n) SelectForPreview(std::min(idx + 8, n - 1));
            return true;
        case Qt::Key_End:
            if (idx < n) SelectForPreview(n - 1);
            return true;
        case Qt::Key_Home:
            if (idx != 0) SelectForPreview(0);
            return true;
        case Qt::Key_Up:
            if (idx != 0) SelectForPreview(idx - 1);
            return true;
        case Qt::Key_Down:
            if (idx < n - 1) SelectForPreview(idx + 1);
            return true;
        default:
            return false;
    }
}

void CComboBoxList::keyPressEvent(QKeyEvent* event) {
    if (VKeyToItem(event->key())) {
        event->accept();
        return;
    }
    // Return and Escape are the popup's; other keys do nothing in the list.
    event->ignore();
}

// ---- CListBoxDlg ----

CListBoxDlg::CListBoxDlg(CSkinCombo* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), m_list(owner, this), m_pCombo(owner) {
    setObjectName(QStringLiteral("ComboPopup"));
    // A press on the box that closes the list does not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    m_list.show();
}

void CListBoxDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_list.setGeometry(rect());
}

void CListBoxDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_pCombo->OnPopupHidden();
}

void CListBoxDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_pCombo->OnSelectFromList();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CListBoxDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) hide();
    return QWidget::event(event);
}

// ---- CSkinCombo ----

CSkinCombo::CSkinCombo() : m_edit(this), m_popup(this) {
    setMouseTracking(true);
    InitHoverTimer(m_hoverTimer, this, [this] {
        if (m_bHover == 1) return;
        m_bHover = 1;
        update();
    });
    connect(&m_button, &CPictureButton::commandIssued, this, [this] { ToggleList(); });
}

CSkinCombo::~CSkinCombo() = default;

bool CSkinCombo::Create(unsigned style, const QRect& rect, QWidget* parent, int id) {
    if (parent == nullptr) return false;
    m_nCtrlId = id;
    m_style = style;
    setParent(parent);
    // The parts take the creation size; WM_SIZE places them for the real one.
    m_edit.setGeometry(0, 0, m_nWidth - m_nButtonWidth, m_nHeight);
    m_edit.m_nBorder = 0;
    m_edit.CreateControl(style & (ES_NUMBER | ES_READONLY));
    m_edit.RepositionControl();
    m_edit.update();
    m_button.Create(QString(), 0, QRect(0, 0, m_nButtonWidth, m_nHeight), this, kButtonId, 0);
    setGeometry(rect);
    show();
    return true;
}

void CSkinCombo::SetType(int kind) {
    m_nType = kind;
    m_edit.m_nType = kind;
    m_popup.m_nType = kind;
    m_popup.m_list.m_nType = kind;
    m_clrBack = 0xFFFAFAFA;
    update();
}

void CSkinCombo::SetImages(unsigned normal, unsigned open, unsigned hover, unsigned disabled) {
    const unsigned ids[4] = {normal, open, hover, disabled};
    for (int slot = 0; slot < 4; ++slot) m_pictures[slot] = KavelPicture(ids[slot]);
    update();
}

void CSkinCombo::SetOverlay(unsigned id) {
    m_pictures[4] = KavelPicture(id);
    update();
}

void CSkinCombo::SetEditText(const QString& text) {
    if (m_edit.GetEdit() == nullptr) return;
    m_strText = text;
    m_edit.GetEdit()->setText(text);
    // A name wider than the box shows its start, not its end.
    m_edit.GetEdit()->setCursorPosition(0);
}

void CSkinCombo::SetEditFont(const QString& face) {
    if (m_edit.GetEdit() == nullptr) return;
    m_edit.SetFontToEditbox(face);
}

void CSkinCombo::OnSelectFromList() {
    CComboBoxList& list = m_popup.m_list;
    QListWidgetItem* chosen = list.currentItem();
    if (chosen == nullptr || !chosen->isSelected()) return;
    const QString text = chosen->text();
    m_popup.hide();
    m_nOpen = 0;
    update();
    SetEditText(text);
    if (m_edit.GetEdit()) m_edit.GetEdit()->setFocus(Qt::OtherFocusReason);
    m_bPreview = 0;
    NotifyParent(CBN_SELCHANGE);
}

void CSkinCombo::SelectIndex(int index) {
    CComboBoxList& list = m_popup.m_list;
    if (index < 0 || index >= list.count()) {
        list.setCurrentRow(-1);
        list.clearSelection();
    } else {
        list.setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    OnSelectFromList();
}

int CSkinCombo::NotifyParent(int code) {
    if (parentWidget() == nullptr) return 0;
    emit comboNotify(m_nCtrlId, code);
    return 1;
}

void CSkinCombo::ToggleList() {
    const QRect edit(m_edit.mapToGlobal(QPoint(0, 0)), m_edit.size());
    const int x = edit.left() - (m_nType == kPaneFontNameKind ? 1 : 0);
    const int width = m_nWidth + (m_nType == kFontNameKind ? 50 : 0);
    const int height = static_cast<int>(m_dListRows * 10.0);
    m_popup.setGeometry(x, edit.top() + edit.height() + 1, std::max(1, width), std::max(1, height));
    if (m_popup.isVisible()) {
        m_popup.hide();
        m_nOpen = 0;
        update();
        return;
    }
    if (!m_strText.isEmpty()) {
        const int row = m_popup.m_list.FindExact(m_strText);
        if (row >= 0) m_popup.m_list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    m_popup.show();
    if (QListWidgetItem* item = m_popup.m_list.currentItem()) m_popup.m_list.scrollToItem(item);
    m_nOpen = 2;
    update();
}

void CSkinCombo::OnPopupHidden() {
    if (m_nOpen == 0) return;
    m_nOpen = 0;
    update();
}

void CSkinCombo::OnPreview() {
    QListWidgetItem* item = m_popup.m_list.currentItem();
    if (item == nullptr || !item->isSelected()) return;
    SetEditText(item->text());
    m_bPreview = 1;
    NotifyParent(CBN_SELCHANGE);
}

void CSkinCombo::CommitTypedText() {
    QLineEdit* edit = m_edit.GetEdit();
    if (edit == nullptr) return;
    const QString typed = edit->text();
    if (typed == m_strText) return;
    const int value = WtoiSaturated(typed);
    if (value > kMaxFontSize || value < kMinFontSize) edit->setText(m_strText);
    NotifyParent(CBN_EDITCHANGE);
}

int CSkinCombo::DrawState() const {
    if (!isEnabled()) return CPictureButton::kDisabled;
    if (m_nOpen != 0) return CPictureButton::kPressed;
    if (m_bHover != 0) return CPictureButton::kHover;
    return CPictureButton::kNormal;
}

QImage CSkinCombo::ComposeFace() const {
    const int state = DrawState();
    int slot = 0;  // the disabled picture is never drawn
    if (state == CPictureButton::kPressed)
        slot = 1;
    else if (state == CPictureButton::kHover && m_pictures[2])
        slot = 2;
    if (!m_pictures[slot] || size().isEmpty()) return {};
    QImage face(size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(QColor::fromRgba(m_clrBack));
    QPainter p(&face);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QImage* picture = m_pictures[slot]->GetGdiplusBitmap())
        p.drawImage(QRect(QPoint(0, 0), size()), *picture);
    if (m_pictures[4]) {
        if (const QImage* overlay = m_pictures[4]->GetGdiplusBitmap()) {
            if (overlay->size() == size())
                p.drawImage(QPoint(0, 0), *overlay);
            else
                p.drawImage(QPoint(width() / 2 - overlay->width() / 2,
                                   height() / 2 - overlay->height() / 2),
                            *overlay);
        }
    }
    return face;
}

void CSkinCombo::paintEvent(QPaintEvent*) {
    const QImage face = ComposeFace();
    if (!face.isNull()) QPainter(this).drawImage(QPoint(0, 0), face);
}

void CSkinCombo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    if (w <= 9 || h <= 9) return;
    m_button.setGeometry(0, 0, 0, 0);
    m_edit.setGeometry(1, 4, w - m_nButtonWidth - 1, h - 9);
    m_nEditRight = w - m_nButtonWidth;
    m_nEditTop = 4;
    m_nWidth = w;
    update();
}

void CSkinCombo::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ToggleList();
    QWidget::mousePressEvent(event);
}

void CSkinCombo::mouseMoveEvent(QMouseEvent* event) {
    m_hoverTimer.start();
    QWidget::mouseMoveEvent(event);
}

void CSkinCombo::leaveEvent(QEvent* event) {
    m_hoverTimer.stop();
    if (m_bHover != 0) {
        m_bHover = 0;
        update();
    }
    QWidget::leaveEvent(event);
}
