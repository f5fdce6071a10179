/*
 * Shows the tag page's empty state and offers one menu command, which runs the installed editor on
 * the UI thread.
 */
#include "FileManager/NoTagView.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "TagManager/TagManager.h"

CNoTagView::CNoTagView(QWidget* parent)
    : CEmptyStateView({QColor(130, 148, 159), 681, QPoint(-22, -70), 2149, 18, 37, 120, 54, 114},
                      "CNoTagView", parent) {
    setObjectName(QStringLiteral("NoTagView59698"));
}

CNoTagView::~CNoTagView() = default;

std::unique_ptr<QMenu> CNoTagView::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    QAction* edit = menu->addAction(tr("Edit tags"));
    edit->setData(ID_EDIT_TAGS);
    // ContextMenuEvent tests m_editor again before calling it, so an empty function is not invoked
    // even if the item were chosen.
    edit->setEnabled(m_editor && TagManager::getLibraryTagCount() > 0);
    return menu;
}

void CNoTagView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = MenuPoint(event);
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    QAction* chosen = menu->exec(at);
    // A menu dismissed without a choice returns null here.
    if (chosen != nullptr && chosen->data().toInt() == ID_EDIT_TAGS && m_editor) m_editor();
    event->accept();
}
