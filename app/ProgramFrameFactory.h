#pragma once

// The program's parts of the main frame: the library bar, the import and export window, the
// open-note operations of the application and the page-edit object. The windows of parts not built
// yet keep their empty slots.

#include "MainFrameParts.h"

class CApplicationApp;
class CNoteToolPane;
class INoteInsertChoosers;
class INoteInsertDialogs;

// The Toolbox of the frame, docked on the right: its lookups of the active note go to the frame's
// active note window. Null dialogs are the program's; null choosers leave their menu entries
// disabled.
CNoteToolPane* MakeNoteToolPane(CMainFrame& frame,
                                std::shared_ptr<INoteInsertDialogs> dialogs = nullptr,
                                std::shared_ptr<INoteInsertChoosers> choosers = nullptr);

// The status bar's tag strip of the frame: its lookups of the active note go to the frame's active
// note window, and it has the frame lay it out again when its rows change.
QWidget* MakeNoteTagBar(CMainFrame& frame, QWidget* parent);

class CProgramFrameFactory : public CMainFrameFactory {
public:
    explicit CProgramFrameFactory(CApplicationApp& app) : m_app(app) {}

    QDockWidget* CreateLibraryBar(CMainFrame& frame) override;
    QDockWidget* CreateToolPane(CMainFrame& frame) override;
    QWidget* CreateTagBar(CMainFrame& frame, QWidget* parent) override;
    QWidget* CreateZoomBar(CMainFrame& frame, QWidget* parent) override;
    QObject* CreateFileManager(CMainFrame& frame) override;
    QObject* CreateImportExport(CMainFrame& frame) override;
    QWidget* CreateSyncToast(CMainFrame& frame) override;
    QWidget* CreatePagePreview(CMainFrame& frame, const QString& path, const QRect& rect) override;
    std::shared_ptr<ControlCore::EditPageHelper> CreateEditPageHelper(CMainFrame& frame) override;
    int OpenNote(const QString& path, int pageIndex, int addPage, int discard) override;
    INoteDocument* FindOpenDocument(const QString& path) override;

private:
    CApplicationApp& m_app;
};
