// The multi-picture insertion's dialog.

#include "Object/ObjectLoadingDlg.h"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QFrame>
#include <QPalette>
#include <QPoint>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditView.h"
#include "Object/ObjectStaticEx.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
const QRect kLabelRect(40, 30, 378, 20);
const QRect kProgressRect(40, 60, 378, 20);
const QRect kSeparatorRect(0, 109, 458, 2);
const QRect kCancelRect(348, 120, 90, 25);

// The part of a path after its last separator; the whole path when it has none or starts
// with it.
QString FileNameOf(const QString& path) {
    // "/home/a.png" has its last slash at 5 and gives "a.png"; "/a.png" has it at 0 and "a.png"
    // gives -1, so both come back whole.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return path;
    return path.mid(slash + 1);
}

}  // namespace

CObjectLoadingDlg::CObjectLoadingDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    m_label = new CObjectStaticEx(this);
    m_progress = new QProgressBar(this);
    m_separator = new QFrame(this);
    m_cancel = new QPushButton(QCoreApplication::translate("Kavel", "Cancel"), this);
    // Return never reaches Cancel: only a click or the close box asks to stop.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { AskStop(); });
}

CObjectLoadingDlg::~CObjectLoadingDlg() = default;

void CObjectLoadingDlg::Install() {
    CNoteEditView::SetInsertProgressDialogMaker([]() -> std::unique_ptr<IInsertProgressDialog> {
        // Made without a parent; Run attaches it to the view's window later.
        return std::make_unique<CObjectLoadingDlg>();
    });
}

// Run calls this after storing the total and setting the parent, because the label shows m_nTotal
// and the centring below needs the parent's place.
void CObjectLoadingDlg::OnInitDialog() {
    ORVI_LOG(1, kLogPrefix, "CObjectLoadingDlg::OnInitDialog()");
    m_label->Create(kLabelRect, this, kLabelId);
    m_label->SetWindowText(QStringLiteral("Image (0/%1)").arg(m_nTotal));
    CObjectStaticEx::Style style;
    style.border = false;
    style.face = UiLogFont.family();
    style.size = 16;
    style.alignment = CObjectStaticEx::kNear;
    style.lineAlignment = CObjectStaticEx::kCentre;
    style.textColour = 0xFF333333;
    style.background = 0xFFF0F0F0;
    style.borderColour = 0xFF000000;
    m_label->SetStyle(style);
    m_progress->setGeometry(kProgressRect);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_separator->setGeometry(kSeparatorRect);
    m_separator->setAutoFillBackground(true);
    QPalette palette = m_separator->palette();
    palette.setColor(QPalette::Window, QColor(154, 154, 154));
    m_separator->setPalette(palette);
    m_cancel->setGeometry(kCancelRect);
    setWindowTitle(KavelString(kTitleText));
    setFixedSize(kWidth, kHeight);
    // Without a parent the dialog is not moved.
    if (QWidget* owner = parentWidget()) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre.x() - kWidth / 2, centre.y() - kHeight / 2);
    }
}

QString CObjectLoadingDlg::LabelText() const {
    return m_label->GetWindowText();
}

int CObjectLoadingDlg::ProgressValue() const {
    return m_progress->value();
}

void CObjectLoadingDlg::ProgressStep(int percent) {
    // Counted first, so m_nDone - 1 is the index of the picture just finished: the first of three
    // steps reads entry 0 and shows "a.png (1/3)". With no names, or past the end of the list, the
    // text is "Image (1/3)". The bar's percent is the caller's and is not worked out from the
    // count.
    ++m_nDone;
    QString text;
    if (!m_paths.isEmpty() && m_nDone - 1 < m_paths.size())
        text = FileNameOf(m_paths.at(m_nDone - 1)) + QStringLiteral(" (");
    else
        text = QStringLiteral("Image (");
    text += QStringLiteral("%1/%2)").arg(m_nDone).arg(m_nTotal);
    m_label->SetWindowText(text);
    m_label->update();
    m_progress->setValue(percent);
    emit stepped(m_nDone);
}

// Blocks in the dialog's own event loop until End; Step and End therefore arrive while this call
// is still on the stack.
void CObjectLoadingDlg::Run(QWidget* view, const QStringList& names) {
    m_pOwnerView = view;
    m_nTotal = static_cast<int>(names.size());
    m_nDone = 0;
    // The total is the list's size even if its names are empty; when none has text the list is
    // dropped, so the label falls back to "Image".
    bool anyName = false;
    for (const QString& name : names) anyName = anyName || !name.isEmpty();
    m_paths = anyName ? names : QStringList();
    m_bBusy = true;
    // The Dialog flag is passed along because without it the dialog would become a child widget
    // drawn inside the window.
    if (view != nullptr) setParent(view->window(), windowFlags() | Qt::Dialog);
    OnInitDialog();
    // The insertion may be over before the dialog opens; exec would then wait for an End that has
    // already come.
    if (!m_ended) exec();
    m_bBusy = false;
    hide();
}

void CObjectLoadingDlg::Step(int percent) {
    ProgressStep(percent);
}

void CObjectLoadingDlg::End() {
    m_ended = true;
    // done closes the dialog directly. Calling accept would do nothing here, since m_bBusy stays
    // true until exec returns.
    if (isVisible()) done(QDialog::Accepted);
}

// Only passes the request on; the dialog stays up until End.
void CObjectLoadingDlg::AskStop() {
    ORVI_LOG(1, kLogPrefix, "CObjectLoadingDlg::OnCancel()");
    SendKavelMessage(m_pOwnerView.data(), UM_NOTE_INSERT_FORCE_STOP, 0, 0, {}, 0);
}

void CObjectLoadingDlg::accept() {
    if (!m_bBusy) QDialog::accept();
}

void CObjectLoadingDlg::reject() {
    if (!m_bBusy) QDialog::reject();
}

void CObjectLoadingDlg::closeEvent(QCloseEvent* event) {
    AskStop();
    // Ignoring the event keeps the window open while the insertion winds down.
    event->ignore();
}
