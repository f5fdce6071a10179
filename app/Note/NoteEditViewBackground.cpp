// The editor's page background and grid options: the background dialog with its live preview on
// the current page, the pictures it composes, and the grid dialog with its live spacing.

#include <QApplication>
#include <QCursor>
#include <QSize>
#include <QString>

#include "AppPaths/AppPaths.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/PageBackgroundComposer.h"
#include "Note/PageOptionDialogs.h"
#include "NoteHelper/NoteHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "SettingView/SettingView.h"
#include "orvi/Log.h"
#include "orvi/PageDoc.h"

namespace {

constexpr const char* kBackgroundLog = "[APP] ";
constexpr const char* kBackgroundKey = "BackgroundPathKey";
constexpr const char* kPatternKey = "BackgroundPatternPathKey";

// OnOptionMessage is the receiver of these numbers. The two path messages only store a choice, so
// they have to arrive before the preview message that applies it.
enum : int {
    UM_BACKGROUND_PREVIEW = 1213,
    UM_GRID_SIZE = 1255,
    UM_PATTERN_PATH = 1256,
    UM_PICTURE_PATH = 1257,
};

// The part of a path after its last "/"; "" without one.
QString BackgroundFileNameOf(const QString& path) {
    // For example "C:/paper/grid.png" gives "grid.png", while "C:/paper/" gives "" because nothing
    // follows the slash.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : QString();
}

// Qt keeps override cursors on a stack, so each guard must pop exactly the one it pushed. That is
// why copying is deleted, and why leaving the scope by an early return still restores the cursor.
class BackgroundWaitCursor {
public:
    BackgroundWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BackgroundWaitCursor() { QApplication::restoreOverrideCursor(); }
    BackgroundWaitCursor(const BackgroundWaitCursor&) = delete;
    BackgroundWaitCursor& operator=(const BackgroundWaitCursor&) = delete;
};

int PatternDensity() {
    return static_cast<int>(ControlCore::SettingView::kDensity);
}

QString BackgroundCacheFolder() {
    return QString::fromStdString(getThumbnailCacheFolder());
}

}  // namespace

// Both pointers are kept as given and not owned here, so the dialogs must outlive their use by the
// view. With a null background dialog OnPageOptionBackground returns at once; with a null grid
// dialog OnPageOptionGrid only refreshes the note.
void CNoteEditView::SetPageOptionDialogs(IPageBackgroundDialog* background, IPageGridDialog* grid) {
    m_impl->options.backgroundDialog = background;
    m_impl->options.gridDialog = grid;
}

// True means the message was handled and *result written; for other numbers *result is left
// untouched. The meaning of wParam depends on the message: a pointer to a QString for the two
// paths, the spacing itself for the grid.
bool CNoteEditView::OnOptionMessage(int message, intptr_t wParam, intptr_t* result) {
    // The string is copied out, so the sender's need only live during the call. A zero wParam
    // gives an empty path, which replaces the earlier choice.
    const auto text = [wParam] {
        return wParam != 0 ? *reinterpret_cast<const QString*>(wParam) : QString();
    };
    switch (message) {
        case UM_PICTURE_PATH:
            *result = SetBackgroundPreviewPath(text());
            return true;
        case UM_PATTERN_PATH:
            *result = SetPatternPreviewPath(text());
            return true;
        case UM_BACKGROUND_PREVIEW:
            *result = OnPageOptionBackgroundPreview();
            return true;
        case UM_GRID_SIZE:
            *result = OnGridSizeChanged(wParam);
            return true;
        default:
            return false;
    }
}

intptr_t CNoteEditView::SetBackgroundPreviewPath(const QString& path) {
    m_impl->options.backgroundPath = path;
    return 1;
}

intptr_t CNoteEditView::SetPatternPreviewPath(const QString& path) {
    m_impl->options.patternPath = path;
    return 1;
}

// Reads tileFlag as it stands, so the caller must have set it for this picture first. Without a
// note the canvas size stays an invalid QSize.
QString CNoteEditView::MakePageSizedBackground(const QString& path) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    const QSize canvas = note != nullptr ? QSize(note->getWidth(), note->getHeight()) : QSize();
    return PageBackground::MakePageSized(path, m_impl->options.tileFlag == 1, canvas,
                                         BackgroundCacheFolder());
}

// Two sizes go to the composer: the note's as the canvas and the current page's as the page.
// Either stays an invalid QSize when its source is missing. Like MakePageSizedBackground it relies
// on tileFlag being up to date.
QString CNoteEditView::ComposeBackgroundWithPattern(const QString& background,
                                                    const QString& pattern) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    QSize canvas;
    QSize page;
    if (note != nullptr) {
        canvas = QSize(note->getWidth(), note->getHeight());
        if (Orvi::PageDoc* current = note->getCurrentPageDoc())
            page = QSize(current->GetWidth(), current->GetHeight());
    }
    return PageBackground::Compose(background, pattern, m_impl->options.tileFlag == 1, canvas, page,
                                   PatternDensity(), BackgroundCacheFolder());
}

// Applies the stored picture and pattern to the current page as an undoable step. It returns 1 on
// each path, so the result does not tell whether anything was drawn.
intptr_t CNoteEditView::OnPageOptionBackgroundPreview() {
    ORVI_LOG(1, kBackgroundLog, "CNoteEditView::OnPageOptionBackgroundPreview()");
    if (!IsNoteOpen()) return 1;
    ControlCore::NoteHelper* note = GetNoteHelper();
    Orvi::PageDoc* page = note->getCurrentPageDoc();
    if (page == nullptr) return 1;
    BackgroundWaitCursor wait;
    NoteEditViewOptions& o = m_impl->options;
    // This has to precede the composition, which reads tileFlag, and ModeFor below, which must get
    // the same value.
    o.tileFlag = PageBackground::IsRepeatingTexture(o.backgroundPath) ? 1 : 0;
    const bool withPattern = !PageBackground::IsNoPattern(o.patternPath);
    const QString path = withPattern ? ComposeBackgroundWithPattern(o.backgroundPath, o.patternPath)
                                     : o.backgroundPath;
    // The history tag set when the dialog opened marks where the previews begin: taking the
    // page back to it removes the previous preview, however many steps it took, and nothing
    // when it failed and recorded none.
    if (o.previewApplied == 1) page->UndoToTag();
    note->setBackgroundImage(path, PageBackground::ModeFor(o.tileFlag == 1, withPattern));
    note->updateNote(0);
    o.previewApplied = 1;
    return 1;
}

// Runs the dialog, during which preview messages change the page, then either keeps and records
// the choice or takes the page back to the tag set before the dialog opened.
void CNoteEditView::OnPageOptionBackground() {
    ORVI_LOG(1, kBackgroundLog, "CNoteEditView::OnPageOptionBackground()");
    NoteEditViewOptions& o = m_impl->options;
    if (!IsNoteOpen() || o.backgroundDialog == nullptr) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    RefreshChangedPageThumbnail();
    Orvi::PageDoc* page = note->getCurrentPageDoc();
    if (page == nullptr) return;
    ControlCore::CPageDocHelper helper(page);
    const QString picture = QString::fromStdString(helper.GetExtraDataString(kBackgroundKey));
    const QString pattern = QString::fromStdString(helper.GetExtraDataString(kPatternKey));
    const QString templateUri = QString::fromStdString(helper.GetTemplateUri());
    // Cleared so that the first preview has nothing to undo: only from the second on does
    // OnPageOptionBackgroundPreview go back to the tag.
    o.tileFlag = 0;
    o.previewApplied = 0;
    page->SetHistoryTag();
    const PageBackgroundAnswer answer =
        o.backgroundDialog->Run(*this, picture, pattern, templateUri);
    // The dialog may have closed the note meanwhile.
    if (!IsNoteOpen()) return;
    // Both pointers are fetched again because the dialog ran in between and the earlier ones may
    // no longer be current.
    note = GetNoteHelper();
    page = note->getCurrentPageDoc();
    if (answer.accepted) {
        const bool withPattern = !PageBackground::IsNoPattern(o.patternPath);
        // Only this case sets a picture here. For a single page the last preview already stands on
        // the page, so accepting just records the names below.
        if (answer.applyToAll) {
            // Worked out again from the final path, since the flag may still be 0, or belong to an
            // earlier choice, if no preview followed the last path message.
            o.tileFlag = PageBackground::IsRepeatingTexture(o.backgroundPath) ? 1 : 0;
            const QString path = withPattern
                                     ? ComposeBackgroundWithPattern(o.backgroundPath, o.patternPath)
                                     : o.backgroundPath;
            note->setAllPageBackgroundImage(path,
                                            PageBackground::ModeFor(o.tileFlag == 1, withPattern));
        }
        // Only file names are stored, under the same two keys that are read when the dialog opens,
        // so the next run starts from them. A path without "/" is stored as an empty name.
        const std::string pictureName = BackgroundFileNameOf(o.backgroundPath).toStdString();
        const std::string patternName = BackgroundFileNameOf(o.patternPath).toStdString();
        const auto writeNames = [&](Orvi::PageDoc* target) {
            ControlCore::CPageDocHelper names(target);
            names.SetExtraDataString(kBackgroundKey, pictureName);
            names.SetExtraDataString(kPatternKey, patternName);
        };
        if (!answer.applyToAll) {
            if (page != nullptr) writeNames(page);
        } else {
            for (int i = 0, n = note->getTotalPageCount(); i < n; ++i) {
                // A page that cannot be fetched is skipped, and the others still get their names.
                if (Orvi::PageDoc* each = note->getPageDoc(i)) writeNames(each);
            }
        }
    } else if (page != nullptr && o.previewApplied == 1) {
        page->UndoToTag();
    }
    if (page != nullptr) page->ClearHistoryTag();
    // The choice lives only while the dialog is up: a later preview message finds none.
    o.previewApplied = 0;
    o.backgroundPath.clear();
    o.patternPath.clear();
    note->updateNote(0);
    RefreshChangedPageThumbnail();
    SendToChildFrame(UM_NOTE_PAGE_THUMBNAIL_CHANGED, 0, 0);
    SendToChildFrame(UM_NOTE_PAGE_CHANGED, 0, 0);
    if (answer.accepted && answer.applyToAll) {
        BackgroundWaitCursor wait;
        // The old thumbnails must go before the load message, as the background of every page may
        // have changed. The number of pages has not, hence the same count passed twice below.
        m_impl->document.ClearPageThumbnails();
        SendToChildFrame(UM_NOTE_THUMBNAILS_LOAD, 0, 0);
        const int count = note->getTotalPageCount();
        NotifyPageCountChanged(count, count);
        // The pages' bookmarks read again with their new thumbnails.
        LoadPageIndexInfo();
    }
}

void CNoteEditView::OnPageOptionGrid() {
    ORVI_LOG(1, kBackgroundLog, "CNoteEditView::OnPageOptionGrid()");
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::GuideLineHelper* grid = note->getGuideLineHelper();
    if (grid != nullptr && m_impl->options.gridDialog != nullptr) {
        // The dialog gets a whole number but the float is kept for cancelling: a spacing of 12.5
        // is shown as 12 and restored as 12.5.
        const float kept = grid->getCoordinateSize();
        const bool accepted = m_impl->options.gridDialog->Run(*this, static_cast<int>(kept));
        if (!IsNoteOpen()) return;
        note = GetNoteHelper();
        grid = note->getGuideLineHelper();
        // Accepting needs no work, because OnGridSizeChanged has already put each new spacing on
        // the canvas while the dialog was up.
        if (!accepted && grid != nullptr) {
            grid->setCoordinateSize(kept);
            note->updateScreenFrameBuffer();
        }
    }
    note->updateNote(0);
}

// Here wParam is the spacing itself, not a pointer. The frame buffer is redrawn before the note is
// updated, so that the new grid is what appears.
intptr_t CNoteEditView::OnGridSizeChanged(intptr_t spacing) {
    if (!IsNoteOpen()) return 1;
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::GuideLineHelper* grid = note->getGuideLineHelper();
    if (grid == nullptr) return 1;
    grid->setCoordinateSize(static_cast<float>(spacing));
    note->updateScreenFrameBuffer();
    note->updateNote(0);
    return 1;
}
