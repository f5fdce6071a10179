/*
 * Runs the library refresh through a manager created on first use.
 */
#include "MainFrm.h"

void CMainFrame::RunLibraryRefresh() {
    if (!m_dbSyncManager) m_dbSyncManager = std::make_unique<CDBSyncManager>();
    m_dbSyncManager->RunRefresh();
}
