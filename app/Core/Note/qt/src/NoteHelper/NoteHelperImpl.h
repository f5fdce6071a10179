#pragma once

// The private body of an open note's handle, shared by its opening and closing and by its saving
// and library rows.

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "FileRecord/FileRecord.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"

namespace ControlCore {

class NoteHelperImpl {
public:
    bool pagePending = false;
    bool coverUpdate = false;
    bool newlyCreated = false;
    bool changed = false;
    bool discard = false;
    bool closeDeletesCache = false;
    bool constructed = false;
    int launchEditMode = 0;
    int currentPageIndex = -1;
    // The page the canvas view was last given (it may differ from the current page while a
    // binding is pending).
    Orvi::PageDoc* shownPage = nullptr;
    float scaleRatio = 1.0f;
    int noteMode = 0;
    std::unique_ptr<CNoteDocHelper> noteDoc;
    // A document opened before the note (while construct runs): taken over by makeCurrentPage.
    std::shared_ptr<OpenedNoteDocument> opened;
    std::unique_ptr<GuideLineHelper> guideLineHelper;
    std::unique_ptr<PageDocHistoryListener> historyListener;
    NoteListener::NoteUpdateListener* updateListener = nullptr;
    NoteListener::PageHistoryListener* pageHistoryListener = nullptr;
    std::vector<TextInfoRecord> textRows;
    bool baselineTaken = false;
    bool fontsAcquired = false;
    // The path the baseline rows were taken under.
    std::string baselinePath;
    QString folder;
    QString fileName;
    QString password;
    QString fullPath;
    QString openStateKey;
    QString changeBackgroundKey;
    QString lastEditedKey;
};

// The baseline steps of opening and closing: take it (the note's page rows copied aside, its text
// rows read) and roll the rows back to it (a discarded note). Each is one transaction.
bool takeBaseline(NoteHelperImpl& body);
bool rollBackBaseline(NoteHelperImpl& body);

}  // namespace ControlCore
