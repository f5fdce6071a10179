/*
 * Creates the main frame's panes, bars and helper objects and connects them to the application.
 * The widgets know neither the application nor its note opener; they receive callbacks that ask
 * for the opener at the moment of the call and treat a missing one as no open note. Commands from
 * the library views travel through such callbacks to the application or the frame. Callbacks that
 * may be called after the frame has gone hold it through a QPointer. Small adapter classes join
 * some widgets to the interfaces by which the frame holds them.
 */
#include "ProgramFrameFactory.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "ApplicationDoc.h"
#include "CommandRoute.h"
#include "Common/CommonUtil.h"
#include "Common/ImportExportUtils.h"
#include "Common/KavelMessage.h"
#include "EditPageHelper/EditPageHelper.h"
#include "FileManager/ActionBar.h"
#include "FileManager/DeletedFileListView.h"
#include "FileManager/EditTags.h"
#include "FileManager/FileSearchedListView.h"
#include "FileManager/GridSelectionCommands.h"
#include "FileManager/KVXFileListView.h"
#include "FileManager/KVXFileManager.h"
#include "FileManager/LibraryMenu.h"
#include "FileManager/LibraryPrint.h"
#include "FileManager/LibraryTreeView.h"
#include "FileManager/NoFavoriteView.h"
#include "FileManager/NoFileView.h"
#include "FileManager/NoSearchView.h"
#include "FileManager/NoTagView.h"
#include "FileManager/NoTimeView.h"
#include "FileManager/PagePreview.h"
#include "FileManager/TagView.h"
#include "FileManager/TagsDelete.h"
#include "FileManager/TimeView.h"
#include "FileSearch/FileSearch.h"
#include "FrameImportExport.h"
#include "LibraryBar.h"
#include "MainFrm.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteColorPaletteRunners.h"
#include "Note/NoteTagInStatusBar.h"
#include "Note/NoteTagStore.h"
#include "Note/NoteUndoRedoBar.h"
#include "Note/NoteZoomInStatusBar.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteOpener.h"
#include "NoteToolPane.h"
#include "Object/ObjectYoutubeListThread.h"
#include "Object/WebCamChoosers.h"
#include "ToolBar/SearchPopup.h"
#include "UpdateCheck.h"
#include "sync/SyncStatusDialogs.h"

QDockWidget* CProgramFrameFactory::CreateLibraryBar(CMainFrame& frame) {
    // No pane docks into the library pane or tabs with it.
    frame.setDockOptions(frame.dockOptions() & ~QMainWindow::AllowTabbedDocks);
    auto* bar = new CLibraryBar(&frame);
    bar->Create(QObject::tr("List"), &frame, QSize(310, 400), Qt::LeftDockWidgetArea);
    // The views must exist before the setup below, which fetches the tree from the bar and
    // attaches callbacks to it.
    bar->CreateViews();
    // The tree is built once the start-up refresh has brought the database into step with the
    // disk (the application does it then), never from the rows of before.
    CApplicationApp* app = &m_app;
    // Two questions are needed: the first takes the path of one note, the second a folder and asks
    // whether any note inside it is open.
    bar->SetOpenNoteChecks(
        [app](const QString& path) {
            CNoteOpener* opener = app->GetNoteOpener();
            return opener != nullptr && opener->NoteIsOpen(path);
        },
        [app](const QString& folder) {
            CNoteOpener* opener = app->GetNoteOpener();
            return opener != nullptr && opener->HasOpenNoteInFolder(folder);
        });
    bar->SetFileSearch(frame.GetFileSearch());
    CMainFrame* treeFrame = &frame;
    // The tree reaches the frame and the application only through this table of functions. Each
    // entry looks up what it needs when it is called.
    if (CLibraryTreeView* tree = bar->GetTreeView()) {
        CLibraryTreeView::Host host;
        host.passwordDialogShown = [treeFrame] { return treeFrame->HasPasswordDialog(); };
        host.libraryFocused = [treeFrame] { return treeFrame->IsLibraryFocused(0); };
        host.setLibraryFocused = [treeFrame] { treeFrame->SetLibraryFocusFlag(true); };
        host.setStatusText = [treeFrame](const QString& text) {
            treeFrame->SetStatusText(text, 0);
        };
        host.setSearchFolder = [treeFrame](const QString& folder, bool favouritesOnly) {
            // The search object is fetched again for each change of folder, and a frame without
            // one simply ignores the change.
            if (ControlCore::FileSearch* search = treeFrame->GetFileSearch())
                search->setSearchFolder(folder.toStdString(), favouritesOnly);
        };
        host.command = [app, treeFrame, bar](int id, const QString& path) {
            switch (id) {
                case LibraryMenu::ID_COMMON_NEWNOTE:
                    app->CreateNewNote(path, -1);
                    break;
                case LibraryMenu::ID_COMMON_NEWNOTE_TEMPLATE:
                    app->CommonNewnotewithtemplate(path);
                    break;
                case LibraryMenu::ID_NEW_SCRIBLET:
                    app->CreateNewScribletNote();
                    break;
                case LibraryMenu::ID_MEMO_SAVE_AS_NOTE:
                    // The new note's name comes from the file name without its last extension: a
                    // path ending in "Plan.v2.abc" gives "Plan.v2".
                    app->CopyScribletToNote(path, QFileInfo(path).completeBaseName());
                    break;
                case LibraryMenu::ID_NOTE_EDITCOVER:
                    treeFrame->OnEditCover();
                    break;
                case LibraryMenu::ID_NOTE_PRINT:
                    // The note's window becomes the active one, which prints it.
                    if (CNoteOpener* opener = app->GetNoteOpener();
                        opener != nullptr && opener->ActivateOpenNote(path))
                        SendMessageToMainFrame(UM_FORWARD_TO_CHILD, 0, 0);
                    else
                        bar->PrintSelection();
                    break;
                default:
                    break;
            }
        };
        // The table is moved away, so every entry has to be filled in before this line.
        tree->SetHost(std::move(host));
    }
    bar->SetNewButtonScribletCheck([app] { return app->GetNewNoteKind() == 0; });
    // The action bar over the pages, starting on the tree page; the note list and the
    // empty-state views in their slots.
    auto* actionBar = new CActionBar(bar);
    actionBar->SetListMode(true);
    bar->SetActionBar(actionBar);
    auto* list = new CKVXFileListView(bar);
    // A row's path may be that of a note or a folder, so both questions are asked; either answer
    // marks the row as open.
    list->listCtrl()->SetOpenNoteCheck([app](const QString& path) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && (opener->NoteIsOpen(path) || opener->HasOpenNoteInFolder(path));
    });
    // Named because the search results further down use the same two checks.
    auto noteIsOpen = [app](const QString& path) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && opener->NoteIsOpen(path);
    };
    auto holdsOpenNote = [app](const QString& folder) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && opener->HasOpenNoteInFolder(folder);
    };
    list->SetOpenNoteChecks(noteIsOpen, holdsOpenNote);
    // Its Export items reach the import/export window.
    list->SetExportAvailable(true);
    CMainFrame* mainFrame = &frame;
    // The note list's and the search results' application commands.
    auto commands = [app, mainFrame, bar](int id, const QString& path) {
        // Print commands are recognised by a test over their ids and not by a case, so they have
        // to be dealt with before the switch.
        if (GridSelectionCommands::IsPrintCommand(id)) {
            bar->PrintSelection();
            return;
        }
        switch (id) {
            case LibraryMenu::ID_COMMON_NEWNOTE:
                app->CreateNewNote(path, -1);
                break;
            // Both template commands, the general one and the folder's, do the same with the path
            // they are given.
            case LibraryMenu::ID_COMMON_NEWNOTE_TEMPLATE:
            case LibraryMenu::ID_FOLDER_NEWNOTE_TEMPLATE:
                app->CommonNewnotewithtemplate(path);
                break;
            case LibraryMenu::ID_NEW_SCRIBLET:
                app->CreateNewScribletNote();
                break;
            case LibraryMenu::ID_MEMO_SAVE_AS_NOTE:
                app->CopyScribletToNote(path, QFileInfo(path).completeBaseName());
                break;
            case LibraryMenu::ID_NOTE_EDITCOVER:
                mainFrame->OnEditCover();
                break;
            default:
                break;
        }
    };
    // Passed as a copy, not moved, because the search results take the same handler below.
    list->SetCommandHandler(commands);
    list->SetPrintAvailable(true);
    bar->SetFileListView(list);
    bar->SetRecycleBinView(new CDeletedFileListView(bar));
    auto* noFile = new CNoFileView(bar);
    noFile->SetCommandHandler([app](int id, const QString& folder) {
        switch (id) {
            case CNoFileView::ID_NEW_NOTE:
                // The folder comes from the empty view, so the new note is created where the user
                // is looking.
                app->CreateNewNote(folder, -1);
                break;
            case CNoFileView::ID_NEW_NOTE_WITH_TEMPLATE:
                app->CommonNewnotewithtemplate(folder);
                break;
            case CNoFileView::ID_NEW_SCRIBLET:
                app->CreateNewScribletNote();
                break;
            default:
                break;
        }
    });
    // The number is the slot in which the bar keeps the view. Slots 6 to 10 are filled in this
    // function: no file, no favourite, no tag, no time and no search result.
    bar->SetEmptyView(6, noFile);
    bar->SetEmptyView(7, new CNoFavoriteView(bar));
    auto* noTag = new CNoTagView(bar);
    // "Edit tags": the library's tags, those of open notes left alone.
    noTag->SetTagEditor([app, mainFrame] {
        // The dialog lives only for this call, and the open notes are read when the command runs,
        // not when the page is built.
        CEditTags dialog(app->m_openNotes, mainFrame);
        dialog.DoModal();
    });
    bar->SetEmptyView(8, noTag);
    bar->SetEmptyView(9, new CNoTimeView(bar));
    // The pages by tag and by month; "Edit tags" as on the empty tag page.
    auto* tagView = new CTagView(bar);
    // A child widget would otherwise appear together with its parent. Hidden explicitly, the page
    // stays out of sight until it is shown on purpose; the time page below is treated the same
    // way.
    tagView->hide();
    tagView->SetTagEditor([app, mainFrame] {
        CEditTags dialog(app->m_openNotes, mainFrame);
        dialog.DoModal();
    });
    // Its delete command only asks; the answer changes nothing.
    tagView->SetTagDeleter([mainFrame] {
        CTagsDelete dialog(mainFrame);
        dialog.DoModal();
    });
    bar->SetTagView(tagView);
    auto* timeView = new CTimeView(bar);
    timeView->hide();
    bar->SetTimeView(timeView);
    auto* results = new CFileSearchedListView(bar);
    results->listCtrl()->SetOpenNoteCheck([app](const QString& path) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && (opener->NoteIsOpen(path) || opener->HasOpenNoteInFolder(path));
    });
    results->SetOpenNoteChecks(noteIsOpen, holdsOpenNote);
    results->SetCommandHandler(commands);
    results->SetPrintAvailable(true);
    results->SetExportAvailable(true);
    // Fetched once and held as a plain pointer by the check below, so the search object must live
    // as long as the results list can ask.
    ControlCore::FileSearch* search = frame.GetFileSearch();
    results->listCtrl()->SetSearchInTrashCheck([search] {
        if (search == nullptr) return false;
        std::string folder;
        bool favorites = false;
        // Both values come back through reference parameters. Only the folder is compared, after
        // conversion from UTF-8; the favourites flag is there because the call requires it.
        search->getSearchFolder(folder, favorites);
        return QString::fromUtf8(folder.c_str()) == CKVXListCtrl::TrashFolder();
    });
    bar->SetSearchView(results);
    bar->SetEmptyView(10, new CNoSearchView(bar));
    // Printing from the library: the tree's note, or the list's selection (several notes print
    // whole); an open note is printed by its editor.
    bar->SetPrintHandler([app, mainFrame](int viewType, const QStringList& paths) {
        // View type 2 prints as one note whatever the number of paths. Otherwise the number
        // decides: three paths give kKindNotes, while one path or an empty list gives
        // kKindOneNote.
        const int kind = viewType == 2 || paths.size() <= 1 ? CLibraryPrinter::kKindOneNote
                                                            : CLibraryPrinter::kKindNotes;
        CLibraryPrinter printer(nullptr, mainFrame);
        // Lets the printer hand an open note over to its own window; false tells it that no window
        // could be activated.
        printer.SetActivateOpenNote([app](const QString& path) {
            CNoteOpener* opener = app->GetNoteOpener();
            return opener != nullptr && opener->ActivateOpenNote(path);
        });
        printer.SetNotice([mainFrame](const QString& title, const QString& text) {
            CSearchPopup popup(mainFrame);
            popup.SetTitle(title);
            popup.SetMessage(text);
            // Prepare comes after the title and message have been set and before the popup is
            // shown.
            popup.Prepare();
            popup.DoModal();
        });
        printer.Print(kind, paths, QString());
    });
    return bar;
}

CNoteToolPane* MakeNoteToolPane(CMainFrame& frame, std::shared_ptr<INoteInsertDialogs> dialogs,
                                std::shared_ptr<INoteInsertChoosers> choosers) {
    // The lookup is installed on the class and not on the pane, so it can be called after the
    // frame has been destroyed. The QPointer is null by then and the lookup reports no active
    // child.
    QPointer<CMainFrame> owner(&frame);
    CNoteActiveNote::SetActiveChildLookup(
        [owner]() -> QWidget* { return owner.isNull() ? nullptr : owner->GetActiveChild(); });
    // The selection and text forms' colour buttons open the colour pop-up.
    InstallNoteColorPaletteRunners();
    auto* pane = new CNoteToolPane(&frame, std::move(dialogs), std::move(choosers));
    // The constructor only takes over the dialogs and choosers; Create then gives the pane its
    // size and its place on the right.
    pane->Create(QString(), &frame, QSize(CNoteToolPane::kWidth, CNoteToolPane::kInitialHeight),
                 Qt::RightDockWidgetArea);
    return pane;
}

QDockWidget* CProgramFrameFactory::CreateToolPane(CMainFrame& frame) {
    // The webcam's picture and recording dialogs and the web-video search, which encodes its
    // text as the update check does; the choosers of the map and clip art are not part of the
    // program yet: their entries stay disabled.
    CObjectYoutubeListThread::SetUrlEncoder(&UrlEncode);
    return MakeNoteToolPane(frame, nullptr, std::make_shared<CWebCamChoosers>());
}

namespace {

// The status bar's zoom control as the frame holds it.
class CFrameZoomBar : public CNoteZoomInStatusBar, public IZoomBar {
public:
    using CNoteZoomInStatusBar::CNoteZoomInStatusBar;
    void EnableControls(bool enable) override { CNoteZoomInStatusBar::EnableControls(enable); }
};

// The status bar's tag strip as the frame holds it.
class CFrameTagBar : public CNoteTagInStatusBar, public ITagBar {
public:
    using CNoteTagInStatusBar::CNoteTagInStatusBar;
    int RowCount() const override { return CNoteTagInStatusBar::RowCount(); }
    void ReloadTags() override { CNoteTagInStatusBar::ReloadTags(); }
    bool IsEditActive() const override { return CNoteTagInStatusBar::IsEditActive(); }
};

}  // namespace

QWidget* MakeNoteTagBar(CMainFrame& frame, QWidget* parent) {
    QPointer<CMainFrame> owner(&frame);
    // Installs the same lookup as MakeNoteToolPane, so the tag strip works whether or not the tool
    // pane has been created first.
    CNoteActiveNote::SetActiveChildLookup(
        [owner]() -> QWidget* { return owner.isNull() ? nullptr : owner->GetActiveChild(); });
    auto* bar = new CFrameTagBar(parent != nullptr ? parent : &frame);
    // Lets the strip ask the frame to lay out the status bar again; once the frame has gone the
    // request does nothing.
    bar->SetFrameLayout([owner] {
        if (!owner.isNull()) owner->RecalcStatusBarTools();
    });
    return bar;
}

QWidget* CProgramFrameFactory::CreateTagBar(CMainFrame& frame, QWidget* parent) {
    CApplicationApp* app = &m_app;
    // Set before the strip is made, so its first look at the tags can already include those of
    // open notes. Without an opener the list is empty.
    CNoteTagStore::SetOpenTagsLookup([app] {
        QStringList tags;
        if (CNoteOpener* opener = app->GetNoteOpener()) opener->CollectOpenNoteTags(tags);
        return tags;
    });
    return MakeNoteTagBar(frame, parent);
}

QWidget* CProgramFrameFactory::CreateZoomBar(CMainFrame& frame, QWidget* parent) {
    // Built without a parent, so until Create succeeds nothing else owns it. On failure it has to
    // be deleted here, and the caller must expect a null pointer.
    auto* bar = new CFrameZoomBar;
    if (!bar->Create(QRect(0, 0, 250, 20), parent != nullptr ? parent : &frame)) {
        delete bar;
        return nullptr;
    }
    // Side by side is the note window's command 32788, run along the frame's command route.
    QPointer<CMainFrame> owner(&frame);
    bar->SetSideBySideAction([owner] {
        if (!owner.isNull()) owner->OnCmdMsg(ID_VIEW_SIDE_BY_SIDE);
    });
    // Its button follows the command's state, as View > View Side by Side does.
    if (QAction* sideBySide = frame.GetCommandAction(ID_VIEW_SIDE_BY_SIDE)) {
        // The changed signal reports later changes only, so the present state is copied once by
        // hand.
        bar->SetSideBySideEnabled(sideBySide->isEnabled());
        // The bar is the context object of the connection, so Qt drops the connection when the bar
        // is destroyed and the lambda never sees a dead bar.
        QObject::connect(sideBySide, &QAction::changed, bar,
                         [bar, sideBySide] { bar->SetSideBySideEnabled(sideBySide->isEnabled()); });
    }
    return bar;
}

QObject* CProgramFrameFactory::CreateFileManager(CMainFrame& frame) {
    // The frame is passed for both constructor arguments.
    auto* manager = new CKVXFileManager(&frame, &frame);
    CApplicationApp* app = &m_app;
    // The manager gets the same two questions as the library bar, so both judge by the opener
    // whether a note or folder is in use.
    manager->SetOpenNoteChecks(
        [app](const QString& path) {
            CNoteOpener* opener = app->GetNoteOpener();
            return opener != nullptr && opener->NoteIsOpen(path);
        },
        [app](const QString& folder) {
            CNoteOpener* opener = app->GetNoteOpener();
            return opener != nullptr && opener->HasOpenNoteInFolder(folder);
        });
    return manager;
}

QObject* CProgramFrameFactory::CreateImportExport(CMainFrame& frame) {
    auto* window = new CFrameImportExport(&frame);
    CApplicationApp* app = &m_app;
    // The check and the saver below work on the same path, and both go through the opener. Without
    // an opener the check answers false and the saver does nothing.
    window->SetOpenNoteCheck([app](const QString& path) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && opener->NoteIsOpen(path);
    });
    // An open note with unsaved changes is saved through its window's Save command first.
    window->SetOpenNoteSaver([app](const QString& path) {
        if (CNoteOpener* opener = app->GetNoteOpener()) opener->SaveOpenNoteIfChanged(path);
    });
    return window;
}

namespace {

// The sync toast as the frame asks for it.
class CFrameSyncToast : public CSyncCompleteDialog, public ISyncToast {
public:
    using CSyncCompleteDialog::CSyncCompleteDialog;
    void ShowToast() override { ShowToastWithTimer(); }
};

}  // namespace

QWidget* CProgramFrameFactory::CreateSyncToast(CMainFrame& frame) {
    return new CFrameSyncToast(&frame);
}

QWidget* CProgramFrameFactory::CreatePagePreview(CMainFrame& frame, const QString& path,
                                                 const QRect& rect) {
    CApplicationApp* app = &m_app;
    CPagePreviewHost host;
    // The preview can ask this to tell an open note from one that has to be read from disk.
    host.noteIsOpen = [app](const QString& note) {
        CNoteOpener* opener = app->GetNoteOpener();
        return opener != nullptr && opener->NoteIsOpen(note);
    };
    // The open note's page thumbnails are shared copies: the loader never reads the document.
    host.openNotePages = [app](const QString& note, std::vector<QImage>& pictures,
                               std::vector<int>& colours) {
        CNoteOpener* opener = app->GetNoteOpener();
        CApplicationDoc* doc = opener != nullptr ? opener->FindOpenDocument(note) : nullptr;
        // False is returned before anything is added, so the two lists stay as the caller passed
        // them when the note is not open.
        if (doc == nullptr) return false;
        // A document was found, so the opener cannot be null here. The helper may still be
        // missing, which the loop allows for.
        ControlCore::NoteHelper* helper = opener->FindOpenNoteHelper(note);
        const int count = doc->GetPageThumbnailCount();
        for (int i = 0; i < count; ++i) {
            const CNoteThumbnailObject* thumbnail = doc->GetPageThumbnail(i);
            // Each page adds exactly one entry to both lists, so index i means the same page in
            // each. A page without a thumbnail gets an empty image and a missing helper gives
            // colour 0; skipping either would shift the pages after it.
            pictures.push_back(thumbnail != nullptr ? thumbnail->Info().image : QImage());
            colours.push_back(helper != nullptr ? helper->getPageIndexColor(i) : 0);
        }
        return true;
    };
    // The host table is moved into the preview, which then holds the callbacks itself, with the
    // frame as its parent.
    return new CPagePreview(path, rect, std::move(host), &frame);
}

std::shared_ptr<ControlCore::EditPageHelper> CProgramFrameFactory::CreateEditPageHelper(
    CMainFrame&) {
    // The frame is not used. Each call makes a new helper, shared from then on by whoever holds
    // the pointer.
    return std::make_shared<ControlCore::EditPageHelper>();
}

int CProgramFrameFactory::OpenNote(const QString& path, int pageIndex, int addPage, int discard) {
    // Passes the request on unchanged, so the meaning of the arguments and of the result is the
    // application's.
    return m_app.OpenNote(path, pageIndex, addPage, discard);
}

INoteDocument* CProgramFrameFactory::FindOpenDocument(const QString& path) {
    CNoteOpener* opener = m_app.GetNoteOpener();
    // Returns null both when there is no opener and when the opener finds no open document for the
    // path.
    return opener != nullptr ? opener->FindOpenDocument(path) : nullptr;
}
