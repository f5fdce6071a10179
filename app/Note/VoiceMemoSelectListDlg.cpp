/*
 * Names and ticks stay plain lists until the first show turns them into checkable rows, and OK
 * copies the check states back into the tick list before the dialog ends. Run wraps the exchange
 * for a caller: it hands the lists in, blocks in DoModal and writes to the caller's ticks after
 * IDOK alone. Names, ticks and rows are matched by index, so their order must not change in
 * between.
 */
#include "Note/VoiceMemoSelectListDlg.h"

#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "orvi/Log.h"

CVoiceMemoSelectListDlg::CVoiceMemoSelectListDlg(QWidget* parent)
    : CKavelDialog(kTemplateId, parent),
      m_text(new QLabel(this)),
      m_caption(new QLabel(this)),
      m_list(new QListWidget(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("VoiceMemoSelectListDlg"));
    m_list->setObjectName(QStringLiteral("VoiceMemoCheckList"));
    // Row i must stay name i, because OnBnClickedOk reads the ticks back by row number.
    m_list->setSortingEnabled(false);
    m_text->setWordWrap(true);
    m_text->setGeometry(12, 10, 296, 54);
    m_caption->setGeometry(12, 68, 296, 18);
    m_list->setGeometry(12, 90, 296, 150);
    m_ok->setGeometry(126, 250, 88, 26);
    m_cancel->setGeometry(220, 250, 88, 26);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CVoiceMemoSelectListDlg::OnBnClickedOk);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    resize(320, 288);
}

void CVoiceMemoSelectListDlg::SetVoiceMemoList(const QStringList& names, const QList<bool>& ticks) {
    m_names = names;
    m_ticks = ticks;
}

void CVoiceMemoSelectListDlg::InitDialog() {
    // A second show must not append the rows again. Names set after the first run no longer reach
    // the list.
    if (m_built) return;
    m_built = true;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        auto* row = new QListWidgetItem(m_names.at(i), m_list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // A name without a tick of its own starts unchecked: with three names and one tick, rows 1
        // and 2 are clear.
        const bool ticked = i < m_ticks.size() && m_ticks.at(i);
        row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    setWindowTitle(KavelString(59555));
    m_text->setText(KavelString(59553));
    m_caption->setText(KavelString(59554));
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
}

void CVoiceMemoSelectListDlg::showEvent(QShowEvent* event) {
    InitDialog();
    CKavelDialog::showEvent(event);
}

void CVoiceMemoSelectListDlg::OnBnClickedOk() {
    ORVI_LOG(1, "[APP] ", "CVoiceMemoSelectListDlg::OnBnClickedOk()");
    // As many ticks as there are both names and flags (and rows) are read back.
    const qsizetype count =
        std::min({m_names.size(), m_ticks.size(), static_cast<qsizetype>(m_list->count())});
    for (qsizetype i = 0; i < count; ++i)
        m_ticks[i] = m_list->item(static_cast<int>(i))->checkState() == Qt::Checked;
    done(IDOK);
}

bool CVoiceMemoSelectList::Run(QWidget* parent, const QStringList& names, QList<bool>& checked) {
    CVoiceMemoSelectListDlg dialog(parent);
    dialog.SetVoiceMemoList(names, checked);
    if (dialog.DoModal() != IDOK) return false;
    const QList<bool>& ticks = dialog.Ticks();
    // Existing entries are overwritten in place, so the caller's list keeps its length.
    for (qsizetype i = 0; i < checked.size() && i < ticks.size(); ++i) checked[i] = ticks.at(i);
    return true;
}
