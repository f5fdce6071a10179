#pragma once

// The document of one note window: the open request the note was opened with, its open-note
// object (owned by the template's registry), the page thumbnails of the thumbnail view, the pages
// chosen for printing, the window's view mode and the add-page mode. It reads and writes no note
// file itself. UI thread only: the thumbnail loader posts each image to the UI thread.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "MainFrameParts.h"
#include "Note/NoteEditDocument.h"
#include "NoteOpenInfo.h"

class CKavelMultiDocTemplate;
class QObject;
class QWidget;

namespace ControlCore {
class NoteHelper;
}

// The thumbnail record of one page: two values, the page picture (null for none) and the
// page-index colours.
struct PageThumbnailInfo {
    int state = 0;
    int value = 0;
    QImage image;
    std::array<unsigned, 12> colours{};
};

class CNoteThumbnailObject {
public:
    explicit CNoteThumbnailObject(QImage image = QImage()) { m_info.image = std::move(image); }
    PageThumbnailInfo& Info() { return m_info; }
    const PageThumbnailInfo& Info() const { return m_info; }

private:
    PageThumbnailInfo m_info;
};

struct NoteDocRecord {
    NoteOpenInfo openInfo;
    ControlCore::NoteHelper* noteHelper = nullptr;
    std::vector<std::unique_ptr<CNoteThumbnailObject>> thumbnails;
    // The editor's object-panel connector and page-index manager (not owned).
    QObject* objectPanelConnector = nullptr;
    QObject* pageIndexManager = nullptr;
    // 0 always ask, 1 a blank page, 2 the selected template.
    int addPageMode = 0;
    // 0 the note page, 1 the page with the thumbnail strip, 2 the page list.
    int viewMode = 0;
    int loadedCount = 0;
    int allLoaded = 0;
    QStringList printPages;
};

class CApplicationDoc : public INoteDocument, public INoteEditDocument {
public:
    // The highest first page a request may ask for.
    static constexpr int kMaxPageIndex = 500;

    // The template gives the registry, the open request and the open-note list; null leaves the
    // document without them.
    explicit CApplicationDoc(CKavelMultiDocTemplate* docTemplate);
    ~CApplicationDoc() override;
    CApplicationDoc(const CApplicationDoc&) = delete;
    CApplicationDoc& operator=(const CApplicationDoc&) = delete;

    CKavelMultiDocTemplate* GetDocTemplate() const { return m_template; }
    NoteDocRecord& Record() { return m_record; }
    const NoteDocRecord& Record() const { return m_record; }
    ControlCore::NoteHelper* GetNoteHelper() const override { return m_record.noteHelper; }

    // Opens the file for reading (a regular file only; a FIFO is never waited for), copies the
    // template's open request and puts the path at the tail of the open-note list.
    bool OnOpenDocument(const QString& path);
    // Takes the path out of the open-note list (its first equal entry).
    void OnCloseDocument();
    // Copies the template's open request: the flags, the page index when 0 to 500 (else 0 here
    // and in the template), the folder with "/" and the title with ".kvx", the password.
    void CopyOpenRequest();

    // Opens the note on the editor's canvas window through the registry; the open-note object,
    // null when it did not open.
    ControlCore::NoteHelper* OpenNoteForView(QWidget* view, int canvasLeft, int canvasTop,
                                             int canvasRight, int canvasBottom, int viewLeft,
                                             int viewTop, int viewRight, int viewBottom) override;
    void CloseNote() override;
    bool RenameNote(const QString& newPath, const QString& oldPath) override;
    // Replaces the first entry of oldPath in the open-note list, in place.
    void ReplaceOpenNotePath(const QString& oldPath, const QString& newPath) override;

    // The registry key of the open note: its folder and file name; "" before the request came.
    QString NoteKey() const;
    const QString& GetPathName() const override { return m_pathName; }
    const QString& GetTitle() const override { return m_title; }
    // Also the note window's title.
    void SetTitle(const QString& title) override;

    // Page thumbnails, in page order.
    bool InitPageThumbnails(int count);
    void AddPageThumbnail(QImage image);
    void InsertPageThumbnail(int index, QImage image);
    void SetPageThumbnailImage(QImage image, int index, int loaded);
    bool RemovePageThumbnail(int index);
    void SetPageThumbnailValue(int index, int value) override;
    void ClearPageThumbnails() override;
    int GetPageThumbnailCount() const override {
        return static_cast<int>(m_record.thumbnails.size());
    }
    // The entry at index; null outside the list.
    const CNoteThumbnailObject* GetPageThumbnail(int index) const;

    void ClearPrintPageList() override { m_record.printPages.clear(); }
    // The print preview's choice of pages, as their indexes in text.
    void SetPrintPageList(const QStringList& pages) override { m_record.printPages = pages; }
    int GetLoadedPageThumbnailCount() const override { return m_record.loadedCount; }
    int GetPrintPageCount() const override { return static_cast<int>(m_record.printPages.size()); }
    // The page number at index, 0 for text that is no number or an index outside the list.
    int GetPrintPageAt(int index) const override;

    // INoteEditDocument
    bool IsOtherNoteOpen(const QString& path) const override;
    int GetViewMode() const override { return m_record.viewMode; }
    bool IsAddPageRequested() const override { return m_record.openInfo.addPage; }
    bool AreAllThumbnailsLoaded() const override { return m_record.allLoaded != 0; }
    void SetPageThumbnailImage(QImage image, int index) override {
        SetPageThumbnailImage(std::move(image), index, 0);
    }
    bool DeletePageThumbnail(int index) override { return RemovePageThumbnail(index); }
    void ClearAllPageThumbnails() override { ClearPageThumbnails(); }
    QImage GetPageThumbnailImage(int index) const override {
        const CNoteThumbnailObject* entry = GetPageThumbnail(index);
        return entry != nullptr ? entry->Info().image : QImage();
    }
    void InsertPageThumbnailImage(QImage image, int index) override {
        InsertPageThumbnail(index, std::move(image));
    }
    int GetAddPageMode() const override { return m_record.addPageMode; }
    bool IsLibraryNotifyOnSave() const override;
    void OnEditorFocused() override;
    void PostToSubscribedWindows(int message, intptr_t wParam) override;
    void SendToSubscribedWindows(int message, intptr_t wParam, intptr_t lParam) override;

    // INoteDocument
    QString GetNotePath() const override;
    void SetRecordPath(const QString& path) override;
    void SetOpenedNotePath(const QString& folder, const QString& fileName,
                           const QString& path) override;
    void SetPathName(const QString& path) override;

    // The clipboard format of pages, registered by the first document.
    static const QString& PageDataFormat();

private:
    CKavelMultiDocTemplate* m_template;
    NoteDocRecord m_record;
    QString m_pathName;
    QString m_title;
    bool m_inOpenList = false;
    // The view the note was opened on: it lets go of the note before the note closes.
    QPointer<QWidget> m_noteView;
};
