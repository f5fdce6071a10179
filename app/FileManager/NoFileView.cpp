#include "FileManager/NoFileView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileManager/KVXListCtrl.h"
#include "FileManager/LibraryMessages.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kNoFileLog = "[APP] ";
constexpr int kNoFileScribletType = 13;

const CEmptyStateView::Look kNoFileLook{
    QColor(255, 255, 255), 1433, QPoint(-67, -117), 2148, 33, 49, 3726, 73, 133};

QAction* AddMenuItem(QMenu& menu, int id, const QString& text) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    return action;
}

}  // namespace

CNoFileView::CNoFileView(QWidget* parent) : CEmptyStateView(kNoFileLook, "CNoFileView", parent) {
    ORVI_LOG(0, kNoFileLog, "OnCreate()");
    setObjectName(QStringLiteral("NoFileView59668"));
    setAcceptDrops(true);
    m_pasteTimer.setSingleShot(true);
    m_pasteTimer.setInterval(kPasteDelayMs);
    connect(&m_pasteTimer, &QTimer::timeout, this, &CNoFileView::OnPasteTimer);
}

CNoFileView::~CNoFileView() = default;

void CNoFileView::ReceiveNoFile(const QString& folderPath) {
    ORVI_LOG(0, kNoFileLog, "ReceiveNoFile()");
    m_strFolderPath = folderPath;
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0,
                           reinterpret_cast<intptr_t>(&m_strFolderPath));
    ShowStatusBarSummary(QString(), 0, 0, 4);
    update();
}

bool CNoFileView::IsScribletFolder() const {
    return m_strFolderPath == CKVXListCtrl::ScribletFolder();
}

QString CNoFileView::TitleText() const {
    return KavelString(IsScribletFolder() ? 59637 : 2148);
}

QString CNoFileView::BodyText() const {
    return KavelString(IsScribletFolder() ? 59638 : 3726);
}

void CNoFileView::OnCommand(int id) {
    ORVI_LOG(0, kNoFileLog, "OnCommand()");
    switch (id) {
        case ID_IMPORT:
            SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kRequestImport, 0,
                                     0);
            return;
        case ID_NEW_NOTE:
        case ID_NEW_NOTE_WITH_TEMPLATE:
        case ID_NEW_FOLDER:
        case ID_NEW_SCRIBLET:
            if (m_handler) m_handler(id, m_strFolderPath);
            return;
        default:
            return;
    }
}

std::unique_ptr<QMenu> CNoFileView::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    auto grey = [](QAction* action) { action->setEnabled(false); };
    if (GetLibraryViewType() == kNoFileScribletType) {
        QMenu* view = menu->addMenu(tr("View by"));
        grey(AddMenuItem(*view, ID_VIEW_TAGS, tr("Tags")));
        grey(AddMenuItem(*view, ID_VIEW_TIME, tr("Time")));
        QMenu* sort = menu->addMenu(tr("Sort by"));
        for (const auto& [id, text] :
             {std::pair{ID_SORT_DATE, tr("Date")}, std::pair{ID_SORT_NAME, tr("Name")},
              std::pair{ID_SORT_SIZE, tr("Size")}, std::pair{ID_SORT_ASCENDING, tr("Ascending")},
              std::pair{ID_SORT_DESCENDING, tr("Descending")}})
            grey(AddMenuItem(*sort, id, text));
        AddMenuItem(*menu, ID_NEW_SCRIBLET, tr("New scriblet"));
        return menu;
    }
    AddMenuItem(*menu, ID_NEW_NOTE, tr("New note"));
    AddMenuItem(*menu, ID_NEW_NOTE_WITH_TEMPLATE, tr("New note with template"));
    AddMenuItem(*menu, ID_NEW_FOLDER, tr("New folder"));
    QAction* paste = AddMenuItem(*menu, ID_PASTE, tr("Paste"));
    // Pasting waits for something to paste; its command belongs to the list's own menu.
    paste->setEnabled(SendToLibraryBar(LibraryMsg::kGetPasteReady, 0, 0) > 0);
    AddMenuItem(*menu, ID_IMPORT, tr("Import"));
    QMenu* view = menu->addMenu(tr("View by"));
    grey(AddMenuItem(*view, ID_VIEW_TAGS, tr("Tags")));
    grey(AddMenuItem(*view, ID_VIEW_TIME, tr("Time")));
    QMenu* sort = menu->addMenu(tr("Sort by"));
    for (const auto& [id, text] :
         {std::pair{ID_SORT_DATE, tr("Date")}, std::pair{ID_SORT_NAME, tr("Name")},
          std::pair{ID_SORT_SIZE, tr("Size")}, std::pair{ID_SORT_FAVORITES, tr("Favorites")},
          std::pair{ID_SORT_ASCENDING, tr("Ascending")},
          std::pair{ID_SORT_DESCENDING, tr("Descending")}})
        grey(AddMenuItem(*sort, id, text));
    return menu;
}

void CNoFileView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = MenuPoint(event);
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    SendToLibraryBar(LibraryMsg::kUpdateCommands, 0, 0);
    if (QAction* chosen = menu->exec(at)) {
        if (chosen->data().toInt() == ID_PASTE) {
            m_pasteTimer.start();
        } else {
            OnCommand(chosen->data().toInt());
        }
    }
    event->accept();
}

void CNoFileView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers keys = event->modifiers();
    const bool ctrlV = event->key() == Qt::Key_V && keys.testFlag(Qt::ControlModifier);
    const bool shiftInsert = event->key() == Qt::Key_Insert && keys.testFlag(Qt::ShiftModifier) &&
                             !keys.testFlag(Qt::ControlModifier);
    if ((ctrlV || shiftInsert) && !m_strFolderPath.isEmpty()) {
        // The paste goes after a short wait, without holding the UI thread.
        m_pasteTimer.start();
        event->accept();
        return;
    }
    CEmptyStateView::keyPressEvent(event);
}

void CNoFileView::OnPasteTimer() {
    if (m_strFolderPath.isEmpty()) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                             reinterpret_cast<intptr_t>(&m_strFolderPath));
}

void CNoFileView::ImportDroppedFiles(const QList<QUrl>& urls) {
    QStringList files = CKVXListCtrl::DroppedFiles(urls);
    SendMessageToFrameWindow(LibraryMsg::kImportExportKey, LibraryMsg::kImportDroppedFiles,
                             reinterpret_cast<intptr_t>(&m_strFolderPath),
                             reinterpret_cast<intptr_t>(&files));
}

void CNoFileView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CNoFileView::dropEvent(QDropEvent* event) {
    ImportDroppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}
