#include "FileManager/SelectCover.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Common/TemplateGroupList.h"
#include "FileManager/CoverGroupListCtrl.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Strings.
constexpr int kTemplatesTitle = 107;
constexpr int kChangeCoverCaption = 127;
constexpr int kBackText = 2041;
constexpr int kNextText = 2146;
constexpr int kCoverCaption = 2189;
constexpr int kTemplateCaption = 2190;
constexpr int kSelectTemplateTitle = 2211;
constexpr int kChangeTemplateTitle = 2212;
constexpr int kChangeCoverTitle = 2250;
constexpr int kSelectCoverTitle = 3722;
constexpr int kAddTemplatesTitle = 3723;
constexpr int kOkText = 59441;
constexpr int kCancelText = 59442;
constexpr int kDoneText = 59457;
// The result of a chosen template is this plus its list position.
constexpr int kTemplateResult = 10;
constexpr int kCancelResult = -1;
// The cover value the Escape rules write: the transparent cover alone.
const QString kTransparentCoverOnly = QStringLiteral("0\\");
const QColor kLineColour(0x9A, 0x9A, 0x9A);
const QColor kTemplateListBackground(0xA0, 0xB0, 0xBD);
// Placement of the preview relative to the dialog's window.
constexpr int kPreviewOffsetX = 3;
constexpr int kPreviewOffsetY = 108;
constexpr int kPreviewRightMargin = 18;

}  // namespace

CSelectCover::CSelectCover(const ControlCore::Template* catalogue, QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_catalogue(catalogue),
      m_coverCaption(new QLabel(this)),
      m_templateCaption(new QLabel(this)),
      m_upperLine(new QFrame(this)),
      m_lowerLine(new QFrame(this)),
      m_next(new QPushButton(this)),
      m_back(new QPushButton(this)),
      m_doneButton(new QPushButton(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    ORVI_LOG(0, kLogPrefix, "CSelectCover()");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Every control on white, the two divider lines grey.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    for (QFrame* line : {m_upperLine, m_lowerLine}) {
        QPalette grey = line->palette();
        grey.setColor(QPalette::Window, kLineColour);
        line->setPalette(grey);
        line->setAutoFillBackground(true);
        line->setFrameShape(QFrame::NoFrame);
    }
    m_coverCaption->setObjectName(QStringLiteral("coverCaption"));
    m_templateCaption->setObjectName(QStringLiteral("templateCaption"));
    for (QLabel* caption : {m_coverCaption, m_templateCaption}) {
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption->setWordWrap(true);
        caption->setContentsMargins(12, 0, 12, 0);
    }
    connect(m_next, &QPushButton::clicked, this, &CSelectCover::OnBnClickedNext);
    connect(m_back, &QPushButton::clicked, this, &CSelectCover::OnBnClickedBack);
    connect(m_doneButton, &QPushButton::clicked, this, &CSelectCover::OnBnClickedDone);
    connect(m_ok, &QPushButton::clicked, this, &CSelectCover::OnBnClickedDone);
    connect(m_cancel, &QPushButton::clicked, this, &CSelectCover::OnBnClickedCancel);
    for (QPushButton* button : {m_next, m_back, m_doneButton, m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->hide();
        Watch(button);
    }
    m_templateCaption->hide();
    m_coverCaption->hide();
    Watch(this);
}

CSelectCover::~CSelectCover() {
    ORVI_LOG(0, kLogPrefix, "~CSelectCover()");
    DestroyPreview();
}

void CSelectCover::SetChangeCoverMode() {
    ORVI_LOG(0, kLogPrefix, "SetChangeCoverMode()");
    m_mode = 0;
}

void CSelectCover::SetChangeTemplateMode(int storeFlag, int templateFilter) {
    ORVI_LOG(0, kLogPrefix, "SetChangeTemplateMode()");
    m_mode = 1;
    m_storeFlag = storeFlag;
    m_templateFilter = templateFilter;
}

void CSelectCover::SetWizardMode() {
    m_mode = 2;
}

QPushButton* CSelectCover::Button(int id) const {
    switch (id) {
        case IDC_NEXT:
            return m_next;
        case IDC_BACK:
            return m_back;
        case IDC_DONE:
            return m_doneButton;
        case IDC_OK:
            return m_ok;
        case IDC_CANCEL:
            return m_cancel;
        default:
            return nullptr;
    }
}

CTemplatePreviewDialog* CSelectCover::Preview() const {
    return static_cast<CTemplatePreviewDialog*>(m_preview.data());
}

QLabel* CSelectCover::Caption(int id) const {
    if (id == IDC_COVER_CAPTION) return m_coverCaption;
    if (id == IDC_TEMPLATE_CAPTION) return m_templateCaption;
    return nullptr;
}

QFrame* CSelectCover::Line(int id) const {
    if (id == IDC_UPPER_LINE) return m_upperLine;
    if (id == IDC_LOWER_LINE) return m_lowerLine;
    return nullptr;
}

void CSelectCover::Watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool CSelectCover::Shows(const QWidget* widget) const {
    return widget != nullptr && widget->isVisibleTo(this);
}

void CSelectCover::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CSelectCover::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    m_initialised = true;
    const QFont font = KavelDialogFont(400);
    for (QWidget* w : std::initializer_list<QWidget*>{m_coverCaption, m_templateCaption, m_next,
                                                      m_back, m_doneButton, m_ok, m_cancel})
        w->setFont(font);
    const int width = m_mode == 1 ? kTemplateWidth : kCoverWidth;
    // The window keeps its place; the caption lies outside the client area here.
    resize(width, kClientHeight);
    m_coverCaption->setGeometry(0, 24, width, 58);
    m_templateCaption->setGeometry(0, 24, width, 58);
    for (QPushButton* b : {m_cancel, m_next, m_doneButton}) b->setGeometry(width - 99, 417, 86, 26);
    for (QPushButton* b : {m_ok, m_back}) b->setGeometry(width - 193, 417, 86, 26);
    if (m_mode == 1) {
        m_upperLine->hide();
        m_lowerLine->hide();
    } else {
        m_upperLine->setGeometry(0, 82, width - 5, 1);
        m_lowerLine->setGeometry(0, 413, width - 5, 1);
        m_upperLine->show();
        m_lowerLine->show();
    }
    m_coverCaption->setText(KavelString(kCoverCaption));
    m_templateCaption->setText(KavelString(kTemplateCaption));
    m_next->setText(KavelString(kNextText));
    m_back->setText(KavelString(kBackText));
    m_doneButton->setText(KavelString(kDoneText));
    m_ok->setText(KavelString(kOkText));
    m_cancel->setText(KavelString(kCancelText));
    if (m_mode == 1)
        DrawSelectTemplateScreen();
    else
        DrawSelectCoverScreen();
}

void CSelectCover::DrawSelectCoverScreen() {
    ORVI_LOG(0, kLogPrefix, "DrawSelectCoverScreen()");
    DestroyPreview();
    m_templateCaption->hide();
    if (m_templateList != nullptr) {
        m_templateList->HoverTimer().stop();
        m_templateList->hide();
    }
    // The list first, so that Next and OK follow its check flags: a stored value that checks
    // no cover ("12\") leaves them disabled.
    if (m_coverList == nullptr) {
        m_coverList = new CCoverGroupListCtrl(this);
        m_coverList->setGeometry(QRect(QPoint(5, 100), QPoint(650, 412)));
        m_coverList->setFocusPolicy(Qt::StrongFocus);
        Watch(m_coverList);
        m_coverList->viewport()->installEventFilter(this);
    }
    int title = kSelectCoverTitle;
    if (m_mode == 0) {
        m_next->hide();
        m_back->hide();
        m_doneButton->hide();
        m_ok->setEnabled(isCkecked());
        m_ok->show();
        m_cancel->show();
        m_coverCaption->setText(KavelString(kChangeCoverCaption));
        title = kChangeCoverTitle;
    } else {
        m_next->setEnabled(isCkecked());
        m_next->show();
        for (QPushButton* b : {m_back, m_doneButton, m_ok, m_cancel}) b->hide();
    }
    setWindowTitle(KavelString(title));
    m_coverCaption->show();
    m_coverList->show();
}

void CSelectCover::DrawSelectTemplateScreen() {
    ORVI_LOG(0, kLogPrefix, "DrawSelectTemplateScreen()");
    int title = kTemplatesTitle;
    if (m_mode == 2) {
        title = kSelectTemplateTitle;
        m_ok->hide();
        m_cancel->hide();
    } else if (m_storeFlag == 0) {
        title = m_templateFilter != 0 ? kAddTemplatesTitle : kTemplatesTitle;
        m_templateCaption->clear();
        m_back->hide();
        m_doneButton->hide();
    } else {
        title = kChangeTemplateTitle;
        m_back->hide();
        m_doneButton->hide();
    }
    setUpdatesEnabled(false);
    setWindowTitle(KavelString(title));
    setUpdatesEnabled(true);
    m_coverCaption->hide();
    m_next->hide();
    if (m_coverList != nullptr) m_coverList->hide();
    m_templateCaption->show();
    if (m_mode == 1) {
        m_ok->setEnabled(false);
        m_ok->show();
        m_cancel->show();
        if (m_storeFlag == 0) m_templateCaption->hide();
    } else {
        m_back->setEnabled(true);
        m_back->show();
        m_doneButton->setEnabled(false);
        m_doneButton->show();
    }
    if (m_templateList == nullptr) {
        m_templateList = new CTemplateGroupList(m_catalogue, this);
        const bool captioned = m_mode == 2 || (m_mode == 1 && m_storeFlag != 0);
        m_templateList->setGeometry(QRect(QPoint(0, captioned ? 83 : 0), QPoint(668, 413)));
        m_templateList->setFocusPolicy(Qt::StrongFocus);
        if (m_templateFilter != 0)
            m_templateList->ConstructFromNote(m_templateFilter);
        else
            m_templateList->Construct();
        m_templateList->SetItemSize(QSize(163, 177));
        m_templateList->SetListBackground(kTemplateListBackground);
        Watch(m_templateList);
    } else if (m_templateList->SelectedItem() >= 0) {
        // Coming back to the screen: the choice made before still enables Done.
        m_doneButton->setEnabled(true);
    }
    m_templateList->show();
}

bool CSelectCover::isCkecked() const {
    ORVI_LOG(0, kLogPrefix, "isCkecked()");
    if (m_coverList != nullptr) {
        for (bool checked : m_coverList->m_checked)
            if (checked) return true;
        return false;
    }
    CNoteOptions* options = NoteOptions();
    return options != nullptr && !options->m_values.defaultCoverName.isEmpty();
}

void CSelectCover::StoreDefaultCovers() {
    CNoteOptions* options = NoteOptions();
    if (m_coverList == nullptr || options == nullptr) return;
    QString value;
    for (int i = 0; i < CCoverGroupListCtrl::kCoverCount; ++i)
        if (m_coverList->m_checked[static_cast<size_t>(i)])
            value += QString::number(i) + QLatin1Char('\\');
    if (!options->SetDefaultCoverName(value))
        ORVI_LOG(0, kLogPrefix, "DefaultCoverName could not be written to the settings file");
    options->LoadDefaultCoverList();
}

void CSelectCover::StoreTemplate(int index) {
    CNoteOptions* options = NoteOptions();
    if (options == nullptr) return;
    if (!options->SetDefaultTemplateIndex(index))
        ORVI_LOG(0, kLogPrefix, "DefaultTemplateIndex could not be written to the settings file");
}

void CSelectCover::OnBnClickedNext() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedNext()");
    resize(kTemplateWidth, kClientHeight);
    m_templateCaption->setGeometry(0, 24, kTemplateWidth, 58);
    m_doneButton->setGeometry(575, 417, 86, 26);
    m_back->setGeometry(481, 417, 86, 26);
    m_upperLine->setGeometry(0, 82, 669, 1);
    StoreDefaultCovers();
    DrawSelectTemplateScreen();
}

void CSelectCover::OnBnClickedBack() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedBack()");
    resize(kCoverWidth, kClientHeight);
    DrawSelectCoverScreen();
}

int CSelectCover::DoneResult() {
    int result = IDOK;
    if (m_mode != 0 && m_templateList != nullptr) {
        const int n = m_templateList->SelectedItem();
        if (n >= 0) {
            if (m_mode == 2 || m_storeFlag != 0) StoreTemplate(n);
            result = kTemplateResult + n;
        }
    }
    if (m_mode == 0) StoreDefaultCovers();
    return result;
}

void CSelectCover::OnBnClickedDone() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedDone()");
    done(DoneResult());
}

void CSelectCover::accept() {
    done(DoneResult());
}

void CSelectCover::OnBnClickedCancel() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedCancel()");
    done(kCancelResult);
}

void CSelectCover::done(int result) {
    ORVI_LOG(0, kLogPrefix, "OnDestroy()");
    DestroyPreview();
    if (m_templateList != nullptr) m_templateList->HoverTimer().stop();
    CKavelDialog::done(result);
}

void CSelectCover::DestroyPreview() {
    if (m_preview) {
        m_preview->hide();
        delete m_preview.data();
    }
}

void CSelectCover::ShowPreview(int position, const QPoint& itemCorner) {
    DestroyPreview();
    if (m_templateList == nullptr) return;
    auto* preview = new CTemplatePreviewDialog(this);
    preview->SetOwner(this);
    const QSize size =
        position < CTemplateGroupList::kPortraitTemplates ? QSize(150, 215) : QSize(215, 150);
    const QRect window = frameGeometry();
    const QRect list(m_templateList->mapToGlobal(QPoint(0, 0)), m_templateList->size());
    // The list's right and bottom edges as the first pixel past the list.
    const int listRight = list.left() + list.width();
    const int listBottom = list.top() + list.height();
    int x = window.left() + itemCorner.x() + kPreviewOffsetX;
    const int y0 = window.top() + itemCorner.y() + kPreviewOffsetY;
    int y = std::max(y0, list.top());
    if (x + size.width() > listRight) x = listRight - size.width() - kPreviewRightMargin;
    if (y0 + size.height() > listBottom) y = listBottom - size.height();
    preview->setGeometry(QRect(QPoint(x, y), size));
    const int imageId = m_catalogue != nullptr ? m_catalogue->getTemplatePreviewId(position) : -1;
    const QImage large =
        imageId >= 0 ? LoadBitmapFromPngResource(static_cast<unsigned>(imageId)) : QImage();
    preview->SetBackgroundImage(CreateScaledCBitmap(large, size.width(), size.height()));
    preview->SetPosition(position);
    m_preview = preview;
    preview->show();
}

void CSelectCover::FocusFirstButton() {
    if (Shows(m_ok) && m_ok->isEnabled())
        m_ok->setFocus();
    else if (Shows(m_cancel))
        m_cancel->setFocus();
    else if (Shows(m_doneButton) && m_doneButton->isEnabled())
        m_doneButton->setFocus();
    else if (Shows(m_back))
        m_back->setFocus();
}

void CSelectCover::OnPreviewClosed(intptr_t wParam, intptr_t lParam) {
    if (!m_preview) return;
    DestroyPreview();
    if (wParam == 0 || m_templateList == nullptr) return;
    // A position the list does not show (a stale popup, the other orientation) selects nothing.
    const int item =
        lParam >= 0 && lParam <= 0x7FFFFFFF ? m_templateList->ItemOfPosition(int(lParam)) : -1;
    if (item < 0) return;
    m_templateList->SelectItem(item);
    m_templateList->setFocus();
    FocusFirstButton();
}

bool CSelectCover::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return CKavelDialog::event(event);
    auto* message = static_cast<CKavelMessageEvent*>(event);
    switch (message->message) {
        case UM_COVER_CHECK_CHANGED:
            (m_mode == 0 ? m_ok : m_next)->setEnabled(isCkecked());
            message->result = 1;
            return true;
        case UM_TEMPLATE_PREVIEW_CLOSED:
            OnPreviewClosed(message->wParam, message->lParam);
            message->result = 1;
            return true;
        case UM_TEMPLATE_PREVIEW: {
            const intptr_t position = message->wParam;
            if (position < 0 || position > 0x7FFFFFFF)
                DestroyPreview();
            else
                ShowPreview(static_cast<int>(position), message->payload.toPoint());
            message->result = 0;
            return true;
        }
        case UM_ENABLE_DONE:
            ORVI_LOG(0, kLogPrefix, "OnEnableDoneMessage()");
            (m_mode == 1 ? m_ok : m_doneButton)->setEnabled(message->lParam != 1);
            message->result = 1;
            return true;
        case UM_CLICKED_DONE:
            ORVI_LOG(0, kLogPrefix, "OnMsgClickedDone()");
            message->result = 1;
            OnBnClickedDone();
            return true;
        default:
            return CKavelDialog::event(event);
    }
}

void CSelectCover::moveEvent(QMoveEvent* event) {
    CKavelDialog::moveEvent(event);
    DestroyPreview();
}

void CSelectCover::SelectTemplate(int item) {
    m_templateList->SelectItem(item);
}

bool CSelectCover::CoverKey(QKeyEvent* key) {
    const int s = m_coverList->currentIndex().isValid() &&
                          m_coverList->selectionModel()->isSelected(m_coverList->currentIndex())
                      ? m_coverList->currentIndex().row()
                      : -1;
    auto select = [this](int item) {
        const QModelIndex index = m_coverList->model()->index(item, 0);
        m_coverList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_coverList->scrollTo(index);
    };
    const int last = m_coverList->count() - 1;
    QWidget* focus = QApplication::focusWidget();
    switch (key->key()) {
        case Qt::Key_Left:
            if (s > 0) select(s - 1);
            return true;
        case Qt::Key_Right:
            if (s < last) select(s + 1);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_mode == 2 && m_next->isEnabled() && focus == m_next) {
                OnBnClickedNext();
            } else if (m_mode == 0 && m_ok->isEnabled() && focus == m_ok) {
                OnBnClickedDone();
            } else if (m_mode == 0 && m_cancel->isEnabled() && focus == m_cancel) {
                OnBnClickedCancel();
            } else if (s >= 0) {
                m_coverList->toggleCheck(s);
            }
            return true;
        case Qt::Key_Escape:
            if (m_mode == 0) return false;
            if (CNoteOptions* options = NoteOptions())
                if (!options->SetDefaultCoverName(kTransparentCoverOnly))
                    ORVI_LOG(0, kLogPrefix,
                             "DefaultCoverName could not be written to the settings file");
            OnBnClickedCancel();
            return true;
        case Qt::Key_Tab:
            if (m_mode != 0) {
                if (focus == m_coverList && m_next->isEnabled())
                    m_next->setFocus(Qt::TabFocusReason);
                else
                    m_coverList->setFocus(Qt::TabFocusReason);
                return true;
            }
            if (focus == m_ok) {
                m_cancel->setFocus(Qt::TabFocusReason);
            } else if (focus == m_cancel) {
                m_coverList->setFocus(Qt::TabFocusReason);
            } else if (focus == m_coverList) {
                m_ok->setFocus(Qt::TabFocusReason);
            } else {
                return false;
            }
            return true;
        case Qt::Key_Space:
            if (focus != m_coverList) return false;
            if (s >= 0) m_coverList->toggleCheck(s);
            return true;
        default:
            return false;
    }
}

bool CSelectCover::TemplateKey(QKeyEvent* key) {
    const int s = m_templateList->SelectedItem();
    const int last = m_templateList->ItemCount() - 1;
    QWidget* focus = QApplication::focusWidget();
    auto focusList = [this] {
        m_templateList->setFocus(Qt::TabFocusReason);
        if (m_templateList->SelectedItem() < 0) SelectTemplate(0);
    };
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_mode == 2) {
                if (m_back->isEnabled() && focus == m_back)
                    OnBnClickedBack();
                else if (m_doneButton->isEnabled())
                    OnBnClickedDone();
            } else if (m_ok->isEnabled()) {
                OnBnClickedDone();
            } else if (focus == m_cancel) {
                OnBnClickedCancel();
            }
            return true;
        case Qt::Key_Escape:
            if (m_mode != 2) return false;
            if (CNoteOptions* options = NoteOptions())
                if (!options->SetDefaultCoverName(kTransparentCoverOnly))
                    ORVI_LOG(0, kLogPrefix,
                             "DefaultCoverName could not be written to the settings file");
            OnBnClickedCancel();
            return true;
        case Qt::Key_Left:
            if (s > 0) SelectTemplate(s - 1);
            return true;
        case Qt::Key_Right:
            if (s < last) SelectTemplate(s + 1);
            return true;
        case Qt::Key_Up:
            if (s <= 2) return true;
            if (s >= 13 && s <= 15) {
                SelectTemplate(12);
                return true;
            }
            return false;
        case Qt::Key_Down:
            if (s >= 16) return true;
            if (s == 12 || s == 11) {
                SelectTemplate(s + 1);
                return true;
            }
            return false;
        case Qt::Key_Tab:
            if (m_mode == 1) {
                if (focus == m_ok)
                    m_cancel->setFocus(Qt::TabFocusReason);
                else if (focus == m_cancel)
                    focusList();
                else if (focus == m_templateList)
                    m_ok->setFocus(Qt::TabFocusReason);
                else
                    return false;
                return true;
            }
            if (focus == m_templateList && m_back->isEnabled())
                m_back->setFocus(Qt::TabFocusReason);
            else if (focus == m_back && m_doneButton->isEnabled())
                m_doneButton->setFocus(Qt::TabFocusReason);
            else
                focusList();
            return true;
        default:
            return false;
    }
}

bool CSelectCover::eventFilter(QObject* watched, QEvent* event) {
    const bool coverScreen = m_coverList != nullptr && Shows(m_coverList);
    const bool templateScreen = !coverScreen && m_templateList != nullptr && Shows(m_templateList);
    if (event->type() == QEvent::MouseButtonPress && coverScreen &&
        watched == m_coverList->viewport() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;  // no context menu
    if (event->type() != QEvent::KeyPress) return CKavelDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backtab) return CKavelDialog::eventFilter(watched, event);
    if (coverScreen) return CoverKey(key);
    if (templateScreen) return TemplateKey(key);
    return CKavelDialog::eventFilter(watched, event);
}
