#include "FileManager/SearchMenu.h"

#include <QHideEvent>
#include <QResizeEvent>

#include "FileManager/SearchMenuCtrl.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kSearchMenuLog = "[APP] ";
constexpr int kRows = 4;
constexpr int kDefaultRowHeight = 23;
}  // namespace

CSearchMenu::CSearchMenu(ControlCore::FileSearch* search, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    ORVI_LOG(0, kSearchMenuLog, "CSearchMenu()");
    setObjectName(QStringLiteral("SearchMenu1779"));
    m_pList = new CSearchMenuCtrl(search, this);
    m_pList->show();
    FitList();
    m_pList->setFocus();
}

CSearchMenu::~CSearchMenu() {
    ORVI_LOG(0, kSearchMenuLog, "~CSearchMenu()");
}

int CSearchMenu::MenuHeight() const {
    int row = m_pList != nullptr && m_pList->count() > 0 ? m_pList->sizeHintForRow(0) : 0;
    if (row <= 0) row = kDefaultRowHeight;
    return kRows * row + 2;
}

void CSearchMenu::FitList() {
    if (m_pList == nullptr) return;
    m_pList->setGeometry(0, 0, width(), MenuHeight());
}

void CSearchMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitList();
}

void CSearchMenu::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A pop-up hides when it loses the focus (a click elsewhere, Escape, another window): the
    // list's targets go to the search, once.
    if (m_bClosed) return;
    m_bClosed = true;
    if (m_pList != nullptr) m_pList->WriteBack();
}
