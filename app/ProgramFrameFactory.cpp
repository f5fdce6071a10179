#include "ProgramFrameFactory.h"

#include "Application.h"
#include "ApplicationDoc.h"
#include "EditPageHelper/EditPageHelper.h"
#include "NoteOpener.h"

std::shared_ptr<ControlCore::EditPageHelper> CProgramFrameFactory::CreateEditPageHelper(
    CMainFrame&) {
    return std::make_shared<ControlCore::EditPageHelper>();
}

int CProgramFrameFactory::OpenNote(const QString& path, int pageIndex, int addPage, int discard) {
    return m_app.OpenNote(path, pageIndex, addPage, discard);
}

INoteDocument* CProgramFrameFactory::FindOpenDocument(const QString& path) {
    CNoteOpener* opener = m_app.GetNoteOpener();
    return opener != nullptr ? opener->FindOpenDocument(path) : nullptr;
}
