/*
 * Lists the frame's note windows and passes the user's choice among them on to activate, save or
 * close. FillWindowList() builds the list and a parallel row of guarded window pointers, and
 * SelectedWindows() turns selected rows back into windows through that pairing. The button
 * handlers work on its result, and a change of the selection updates which buttons are enabled.
 * Closing can change the set of windows, so the list is filled again after it.
 */
#include "WindowsDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

#include "CommandRoute.h"
#include "MainFrm.h"

namespace {

QString WindowsTr(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

}  // namespace

CWindowsDialog::CWindowsDialog(CMainFrame& frame)
    : QDialog(&frame),
      m_frame(frame),
      m_list(new QListWidget(this)),
      m_activate(new QPushButton(WindowsTr("&Activate"), this)),
      m_save(new QPushButton(WindowsTr("&Save"), this)),
      m_close(new QPushButton(WindowsTr("&Close Window(s)"), this)),
      m_ok(new QPushButton(WindowsTr("OK"), this)) {
    setObjectName(QStringLiteral("WindowsDialog"));
    setWindowTitle(WindowsTr("Windows"));
    m_list->setObjectName(QStringLiteral("WindowList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_activate, m_ok, m_save, m_close}) {
        // A dialog's push buttons are auto-default otherwise, and one with the focus would take
        // the Enter key from Activate.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    m_activate->setDefault(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    resize(480, 300);
    connect(m_activate, &QPushButton::clicked, this, &CWindowsDialog::OnActivate);
    connect(m_save, &QPushButton::clicked, this, &CWindowsDialog::OnSave);
    connect(m_close, &QPushButton::clicked, this, &CWindowsDialog::OnCloseWindows);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CWindowsDialog::UpdateButtons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CWindowsDialog::OnActivate);
    FillWindowList();
}

CWindowsDialog::~CWindowsDialog() = default;

// Row n of the list belongs to m_windows[n], so both are cleared and filled together, in the order
// of the tab groups.
void CWindowsDialog::FillWindowList() {
    m_list->clear();
    m_windows.clear();
    QMdiSubWindow* active = m_frame.GetActiveChild();
    for (QMdiArea* group : m_frame.GetTabGroups()) {
        for (QMdiSubWindow* window : group->subWindowList()) {
            m_windows << window;
            auto* item = new QListWidgetItem(window->windowTitle(), m_list);
            if (window == active) m_list->setCurrentItem(item);
        }
    }
    // With no active window in the list, the first row is taken, so a list that is not empty opens
    // with a selection.
    if (m_list->currentItem() == nullptr && m_list->count() > 0) m_list->setCurrentRow(0);
    UpdateButtons();
}

// A window deleted since the list was filled has a null guard and is left out, though its row may
// still be selected.
QList<QMdiSubWindow*> CWindowsDialog::SelectedWindows() const {
    QList<QMdiSubWindow*> chosen;
    for (int row = 0; row < m_list->count() && row < m_windows.size(); ++row) {
        if (m_list->item(row)->isSelected() && !m_windows[row].isNull()) chosen << m_windows[row];
    }
    return chosen;
}

void CWindowsDialog::UpdateButtons() {
    const bool any = !SelectedWindows().isEmpty();
    // Only one window can come to the front, so two selected rows disable Activate while Save and
    // Close stay enabled.
    m_activate->setEnabled(any && m_list->selectedItems().size() == 1);
    m_save->setEnabled(any);
    m_close->setEnabled(any);
}

void CWindowsDialog::OnActivate() {
    const QList<QMdiSubWindow*> chosen = SelectedWindows();
    if (chosen.isEmpty()) return;
    QMdiSubWindow* window = chosen.first();
    // The window is activated within its own tab group; one that no longer belongs to an area is
    // passed over, and the dialog still closes.
    if (QMdiArea* group = window->mdiArea()) group->setActiveSubWindow(window);
    accept();
}

void CWindowsDialog::OnSave() {
    for (QMdiSubWindow* window : SelectedWindows()) {
        // The note window's own Save, as the Save command reaches it.
        auto* target = dynamic_cast<CCommandTarget*>(window);
        // A window that is no command target is skipped. The route names the window's view first,
        // then the window.
        if (target != nullptr) RouteCommand({target->GetRouteView(), target}, ID_FILE_SAVE_NOTE);
    }
}

void CWindowsDialog::OnCloseWindows() {
    // Held by guards: a window may take others with it as it goes.
    QList<QPointer<QMdiSubWindow>> chosen;
    for (QMdiSubWindow* window : SelectedWindows()) chosen << window;
    for (const QPointer<QMdiSubWindow>& window : chosen) {
        // close() may be refused, and such a window is still there when the list is filled again.
        if (!window.isNull()) window->close();
    }
    FillWindowList();
}
