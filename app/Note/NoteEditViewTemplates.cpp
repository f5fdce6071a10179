// The templates of new pages: the one the note, its cover and the add-page mode choose when a
// page is added, the blank templates, and changing the current page to a template the user
// picks.

#include <QString>
#include <climits>
#include <string>

#include "AppPaths/AppPaths.h"
#include "Common/KavelDialog.h"
#include "FileInfo/FileInfo.h"
#include "Note/AddPageType.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NotePageBoxes.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kTemplatesLog = "[APP] ";
constexpr int kNoticeTemplateMissing = 145;

// Template paths relative to the program folder.
constexpr const char* kBlankPortrait = "Template/template_portrait/Blank.kvx";
constexpr const char* kBlankLandscape = "Template/template_landscape/landscape_blank.kvx";
// Notes of the fixed dark cover always get pages of this template.
constexpr const char* kFixedCoverTemplate =
    "Template/hidden/carvell/template_portrait/Blank note.kvx";
// The chooser's results: 10 + the position in the orientation's group; the landscape group
// follows the portrait templates in the catalogue.
constexpr int kChooserFirstTemplate = 10;
constexpr int kPortraitTemplateCount = 13;
constexpr int kChooserPortrait = 1;
constexpr int kChooserLandscape = 2;

std::string TemplateUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The program folder as the catalogue's paths begin with it, ending in "/".
QString ProgramFolderPrefix() {
    QString folder = QString::fromStdString(getProgramFolder());
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder + QLatin1Char('/');
}

}  // namespace

bool CNoteEditView::TemplateExists(const QString& relativePath) {
    if (relativePath.isEmpty()) return false;
    std::string absolute;
    // Only a regular file inside the installed Template folder counts.
    return resolveTemplatePath(TemplateUtf8(relativePath), absolute);
}

QString CNoteEditView::BlankTemplateOf(bool landscape) {
    const QString blank = QLatin1String(landscape ? kBlankLandscape : kBlankPortrait);
    if (TemplateExists(blank)) return blank;
    ShowNotice(kNoticeTemplateMissing, KavelString(145));
    return QString();
}

int CNoteEditView::AddPageOfChosenTemplate(int position) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    const bool landscape = note->isLandscapeTemplateCurrentNote();
    const QString uri = note->getTemplateUri();
    const auto addWith = [&](const QString& path) { return note->addPage(position, path) ? 1 : 0; };
    const auto addBlank = [&] {
        const QString blank = BlankTemplateOf(landscape);
        return blank.isEmpty() ? 0 : addWith(blank);
    };
    const auto addInstalledOrBlank = [&](const QString& path) {
        return TemplateExists(path) ? addWith(path) : addBlank();
    };

    if (!uri.contains(QLatin1String(".kvx"))) return addBlank();
    if (FileInfo::hasFixedCover(TemplateUtf8(note->getCurrentNoteFullPath())))
        return addInstalledOrBlank(QLatin1String(kFixedCoverTemplate));
    switch (m_impl->document.GetAddPageMode()) {
        case 1:
            // A blank page: the template's plain variant, without asking.
            return addInstalledOrBlank(CAddPageType::PlainVariantOf(uri, landscape).path);
        case 2:
            if (!TemplateExists(uri)) return addBlank();
            return note->addPage(position) ? 1 : 0;
        default:
            break;
    }
    // Always ask, when the template has a plain variant to offer.
    if (CAddPageType::HasPlainTemplate(uri) == 0) return addInstalledOrBlank(uri);
    CAddPageType dialog(this);
    dialog.setOrientation(landscape ? 1 : 0);
    dialog.setTemplateUri(uri);
    if (dialog.DoModal() != IDOK) return -1;
    return addInstalledOrBlank(dialog.getSelectPlain() == 1 ? dialog.getTemplateUri() : uri);
}

void CNoteEditView::SetTemplateChooser(ITemplateChooser* chooser) {
    m_impl->templateChooser = chooser;
}

bool CNoteEditView::OnPageOptionTemplate() {
    ORVI_LOG(1, kTemplatesLog, "OnNotePageOptionTemplate()");
    if (!IsNoteOpen() || m_impl->templateChooser == nullptr) return true;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const bool landscape = note->getNoteDocHelper()->GetOrientation() != 0;
    const int oldCount = note->getTotalPageCount();
    const int result =
        m_impl->templateChooser->Choose(this, landscape ? kChooserLandscape : kChooserPortrait);
    if (result < kChooserFirstTemplate) return true;
    // A result no catalogue can hold names no template (and never overflows).
    long long index = static_cast<long long>(result) - kChooserFirstTemplate;
    if (note->isLandscapeTemplateCurrentNote()) index += kPortraitTemplateCount;
    const QString full = index <= INT_MAX
                             ? m_impl->templateChooser->TemplatePath(static_cast<int>(index))
                             : QString();
    // The program folder goes only when the path begins with it; any other path stays whole
    // and is then no installed template.
    const QString prefix = ProgramFolderPrefix();
    const QString relative = full.startsWith(prefix) ? full.mid(prefix.size()) : full;
    if (!TemplateExists(relative)) {
        ShowNotice(kNoticeTemplateMissing, KavelString(145));
        return false;
    }
    const int current = note->getCurrentPageIndex();
    const int position = current + 1;
    if (note->comparePageLastEditedTimeValue()) {
        // An untouched page is replaced: the new page follows it, then the old one goes, so
        // that a refused add never loses the page.
        if (!note->addPage(position, relative)) return true;
        note->removeCurrentPage();
        // The entry of the replaced page shows the new one.
        if (ReplaceCurrentPageThumbnail()) NotifyThumbnailChanged(1, note->getCurrentPageIndex());
    } else {
        if (ToastMaximumPage(0, 0)) return true;
        if (!note->addPage(position, relative)) return true;
        note->setCurrentPage(position);
        InsertCurrentPageThumbnail();
    }
    note->updateNote(0);
    RefreshChangedPageThumbnail();
    NotifyPageCountChanged(oldCount, note->getTotalPageCount());
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    return true;
}
