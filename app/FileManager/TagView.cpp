#include "FileManager/TagView.h"

#include <QCursor>
#include <QMenu>
#include <memory>

#include "FileManager/LibraryTreeView.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kTagViewLog = "[APP] ";
}

CTagView::CTagView(QWidget* parent) : CGroupedPageView(parent) {
    setObjectName(QStringLiteral("TagView59698"));
    Host(new CTagViewListCtrl(this));
    m_viewType = 6;
    m_folder = CLibraryTreeView::DataFolder();
    m_list->SetContextMenuHandler([this](const QPoint& global) { ShowContextMenu(global); });
}

CTagView::~CTagView() = default;

void CTagView::RedrawList(const QString& folder, int viewType, const QString& filter) {
    ORVI_LOG(0, kTagViewLog, "RedrawList()");
    m_folder = folder;
    m_viewType = viewType;
    m_filter = filter;
    switch (viewType) {
        case 6:
        case 7:
            m_list->GroupByColumn();
            m_list->show();
            m_list->StartThumbnailLoad(folder, m_list->AllGroupsMarker());
            break;
        case 8:
            m_list->show();
            m_list->StartThumbnailLoad(folder, filter);
            break;
        default:
            break;
    }
}

void CTagView::OnTagsEdittags() {
    ORVI_LOG(0, kTagViewLog, "OnTagsEdittags()");
    if (m_editor) m_editor();
}

void CTagView::OnTagsDelete() {
    ORVI_LOG(0, kTagViewLog, "OnTagsDelete()");
    if (m_deleter) m_deleter();
}

std::unique_ptr<QMenu> CTagView::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(tr("Tags"), this);
    QAction* edit = menu->addAction(tr("Edit tags"));
    edit->setData(ID_TAGS_EDITTAGS);
    connect(edit, &QAction::triggered, this, [this] { OnTagsEdittags(); });
    return menu;
}

QPoint CTagView::MenuPoint(const QPoint& global) const {
    QPoint point = global;
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    if (point.x() < origin.x() || point.y() < origin.y()) point = QCursor::pos();
    const QRect list(m_list->mapToGlobal(QPoint(0, 0)), m_list->size());
    if (!list.contains(point)) point = list.topLeft();
    return point;
}

void CTagView::ShowContextMenu(const QPoint& global) {
    ORVI_LOG(0, kTagViewLog, "OnContextMenu()");
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    menu->exec(MenuPoint(global));
}
