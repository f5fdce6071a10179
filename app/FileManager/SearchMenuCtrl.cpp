#include "FileManager/SearchMenuCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <string>

#include "Common/CommonUtil.h"
#include "FileSearch/FileSearch.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kSearchMenuCtrlLog = "[APP] ";
constexpr int kStartSearch = 1105;
constexpr int kStopSearch = 1106;
constexpr int kTickSide = 22;
}  // namespace

CSearchMenuCtrl::CSearchMenuCtrl(ControlCore::FileSearch* search, QWidget* parent)
    : QListWidget(parent), m_search(search) {
    ORVI_LOG(0, kSearchMenuCtrlLog, "PreSubclassWindow()");
    setObjectName(QStringLiteral("SearchMenuCtrl"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kTickSide, kTickSide));
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString titles[4] = {tr("Folder name"), tr("Note name"), tr("Tag"), tr("Text")};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QListWidgetItem(titles[i], this);
        row->setData(Qt::UserRole, i);
        row->setSizeHint(QSize(0, kTickSide + 1));
    }
    ReadTargets();
    ShowTicks();
    m_bChanged = false;
}

CSearchMenuCtrl::~CSearchMenuCtrl() = default;

void CSearchMenuCtrl::ReadTargets() {
    int block[4] = {m_targets[0], m_targets[1], m_targets[2], m_targets[3]};
    if (SendToLibraryBar(kTargetsMessage, 0, reinterpret_cast<intptr_t>(block)) != -1) {
        for (size_t i = 0; i < 4; ++i) m_targets[i] = block[i] != 0 ? 1 : 0;
    }
}

void CSearchMenuCtrl::ShowTicks() {
    const QPixmap tick = QPixmap::fromImage(LoadPngResourceImage(kTickPicture));
    // An empty picture keeps the text in its column.
    QPixmap none(kTickSide, kTickSide);
    none.fill(Qt::transparent);
    for (int i = 0; i < count() && i < 4; ++i)
        item(i)->setIcon(QIcon(m_targets[static_cast<size_t>(i)] != 0 ? tick : none));
}

void CSearchMenuCtrl::Toggle(int i) {
    if (i < 0 || i > 3) return;
    int others = 0;
    for (int j = 0; j < 4; ++j)
        if (j != i) others += m_targets[static_cast<size_t>(j)];
    // The last target on stays on.
    if (others == 0) return;
    ReadTargets();
    int block[4] = {m_targets[0], m_targets[1], m_targets[2], m_targets[3]};
    block[i] = block[i] != 0 ? 0 : 1;
    if (SendToLibraryBar(kTargetsMessage, 1, reinterpret_cast<intptr_t>(block)) == -1) {
        // Without the pane the list keeps the switches itself.
        for (size_t j = 0; j < 4; ++j) m_targets[j] = block[j];
    }
    ReadTargets();
    ShowTicks();
    m_bChanged = true;
}

void CSearchMenuCtrl::WriteBack() {
    // Unchanged switches are the ones the search holds already.
    if (m_search == nullptr || !m_bChanged) return;
    if (!m_search->isConstructed()) m_search->construct();
    std::string keyword;
    m_search->getKeyword(keyword);
    // The search's settings change only while no search thread runs: the stop goes first.
    if (!keyword.empty()) SendToLibraryBar(kStopSearch, 0, 0);
    m_search->setSearchTargets(m_targets[0] != 0, m_targets[1] != 0, m_targets[2] != 0,
                               m_targets[3] != 0);
    if (!keyword.empty()) SendToLibraryBar(kStartSearch, 0, 0);
}

void CSearchMenuCtrl::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    QListWidgetItem* row = itemAt(event->position().toPoint());
    if (row == nullptr) return;
    Toggle(row->data(Qt::UserRole).toInt());
}

void CSearchMenuCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        if (QListWidgetItem* row = currentItem()) Toggle(row->data(Qt::UserRole).toInt());
        return;
    }
    QListWidget::keyPressEvent(event);
}
