#pragma once

// The program's parts of the main frame: the library bar, the import and export window, the
// open-note operations of the application and the page-edit object. The windows of parts not built
// yet keep their empty slots.

#include "MainFrameParts.h"

class CApplicationApp;

class CProgramFrameFactory : public CMainFrameFactory {
public:
    explicit CProgramFrameFactory(CApplicationApp& app) : m_app(app) {}

    QDockWidget* CreateLibraryBar(CMainFrame& frame) override;
    QObject* CreateFileManager(CMainFrame& frame) override;
    QObject* CreateImportExport(CMainFrame& frame) override;
    QWidget* CreateSyncToast(CMainFrame& frame) override;
    std::shared_ptr<ControlCore::EditPageHelper> CreateEditPageHelper(CMainFrame& frame) override;
    int OpenNote(const QString& path, int pageIndex, int addPage, int discard) override;
    INoteDocument* FindOpenDocument(const QString& path) override;

private:
    CApplicationApp& m_app;
};
