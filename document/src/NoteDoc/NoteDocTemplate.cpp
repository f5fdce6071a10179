// Template pages: model pages a note keeps under a name, pages made from them or from the first
// page of another note file, runs of such pages, and putting a page back to its template.
#include <unistd.h>

#include <new>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "orvi/Error.h"
#include "orvi/FileInputStream.h"
#include "orvi/Handle.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;

namespace {

std::u16string TemplateUri(const String* name) {
    return std::u16string(Doc::kTemplateScheme) + Doc::UnitsOf(name);
}

bool HasScheme(const std::u16string& uri) {
    return uri.compare(0, Doc::kTemplateSchemeLength, Doc::kTemplateScheme) == 0;
}

std::unique_ptr<String> NewText(const std::u16string& units) {
    std::unique_ptr<String> text(new (std::nothrow) String);
    if (!text || !text->Construct(reinterpret_cast<const unsigned short*>(units.c_str()),
                                  static_cast<int>(units.size())))
        return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    return text;
}

// The first page of list whose template URI is uri; -1 when none (pages without URI skipped).
int FindByUri(const std::vector<NotePageEntry>& list, const std::u16string& uri) {
    for (size_t i = 0; i < list.size(); ++i) {
        PageDoc* page = list[i].page;
        const String* own = page ? page->GetTemplateUri() : nullptr;
        if (own && Doc::UnitsOf(own) == uri) return static_cast<int>(i);
    }
    return -1;
}

// Texts of one template-note open.
struct OpenTexts {
    const char* stream;
    const char* construct;
};

// Opens the note file at path read-only, at width, for the length of an operation. Its pages go
// through the note document's own checked open.
bool OpenTemplateNote(const NoteDocImpl& body, const String* path, int width, NoteDoc* note,
                      const OpenTexts& texts) {
    FileInputStream streamIn;
    if (!streamIn.Construct(path)) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s", texts.stream);
        return false;
    }
    std::unique_ptr<String> appDir = NewText(body.appDirPath);
    if (!appDir) return false;
    const bool opened = note->Construct(appDir.get(), &streamIn, width, NoteDoc::MODE_READ_ONLY);
    LastErrorKeeper keep;
    streamIn.Close();
    if (!opened) ORVI_DOC_LOG("%s", texts.construct);
    return opened;
}

// Saves a page made from a template and marks its layers unchanged.
void FinishPage(PageDoc* page) {
    try {
        LastErrorKeeper keep;
        page->Save();
        page->ClearChangedFlagOfLayer();
    } catch (const std::bad_alloc&) {
        ORVI_DOC_LOG("FinishPage - the save ran out of memory");
    }
}

// Copies the objects of template's current layer onto page; false (E_OUT_OF_MEMORY) when an
// object cannot be made, with the objects copied so far kept.
bool CopyObjects(PageDoc* templatePage, PageDoc* page) {
    const ObjectList* list = templatePage->GetObjectList();
    if (!list) return true;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        const ObjectBase* source = list->Get(i);
        if (!source) continue;
        ObjectBase* copy = PageDoc::CreateObject(source->GetType());
        if (!copy) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        copy->Copy(source);
        if (!page->AppendObject(copy)) delete copy;
    }
    return true;
}

}  // namespace

namespace Doc {

PageDoc* MakePageFromTemplate(NoteDocImpl& note, PageDoc* templatePage, const String* uri,
                              std::vector<NotePageEntry>& list, int index,
                              const TemplatePageNames& names) try {
    std::unique_ptr<PageDoc> page(new (std::nothrow) PageDoc);
    if (!page) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY, "%s", names.noPage);
    if (!page->Construct(templatePage->GetWidth(), templatePage->GetHeight())) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s", names.notConstructed);
        return nullptr;
    }
    size_t at = list.size();
    if (names.indexLine) {
        ORVI_DOC_LOG(names.indexLine, index);
        if (index < 0 || static_cast<size_t>(index) > list.size())
            return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_RANGE);
        at = static_cast<size_t>(index);
    }
    MutexLock lock(GetNoteMutex());
    if (!AttachNewPage(note, list, at, page)) return nullptr;
    PageDoc* added = list[at].page;
    // The copy and the URI do not decide the result: the page stays attached as they leave it.
    try {
        LastErrorKeeper keep;
        added->Copy(templatePage);
        added->SetTemplateUri(uri);
    } catch (const std::bad_alloc&) {
        ORVI_DOC_LOG("MakePageFromTemplate - the copy ran out of memory");
    }
    return added;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

}  // namespace Doc

bool NoteDoc::AttachTemplatePage(const String* templateName, const String* templatePath,
                                 int index) try {
    ORVI_DOC_LOG(">>> AttachTemplatePage Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (!templateName)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachTemplatePage - templateName is null.");
    if (!templatePath)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachTemplatePage - templatePath is null.");
    const std::u16string uriUnits = TemplateUri(templateName);
    if (FindByUri(body->templatePages, uriUnits) >= 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachTemplatePage - duplicated template name.");
    std::unique_ptr<String> uri = NewText(uriUnits);
    if (!uri) return false;
    NoteDoc templateNote;
    if (!OpenTemplateNote(*body, templatePath, body->loadWidth, &templateNote,
                          {"AttachTemplatePage - (streamIn.Construct(fdIn))",
                           "AttachTemplatePage - (templateNote.Construct(&dirPath, &streamIn, "
                           "M->width))"}))
        return false;
    if (body->orientation != templateNote.GetOrientation()) {
        templateNote.Close(false);
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "AttachTemplatePage - (M->orientation != templateNote.GetOrientation())");
    }
    PageDoc* source = templateNote.GetPage(index);
    if (!source) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("AttachTemplatePage() - templatePage is null.");
        templateNote.Close(false);
        return false;
    }
    MutexLock lock(GetNoteMutex());
    PageDoc* page = Doc::MakePageFromTemplate(
        *body, source, uri.get(), body->templatePages, 0,
        {"AttachTemplatePage - (page == NULL)", "AttachTemplatePage - page->Construct()", nullptr});
    {
        LastErrorKeeper keep;
        templateNote.Close(false);
    }
    if (!page) return false;
    FinishPage(page);
    body->isChanged = true;
    ORVI_DOC_LOG("<<< AttachTemplatePage End : %p", static_cast<void*>(this));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::DetachTemplatePage(const String* templateName) try {
    ORVI_DOC_LOG(">>> DetachTemplatePage Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (!templateName)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "DetachTemplatePage - templateName is null.");
    if (body->templatePages.empty())
        return ORVI_FAIL(kFail, E_INVALID_STATE, "DetachTemplatePage - no template pages.");
    const int at = FindByUri(body->templatePages, TemplateUri(templateName));
    if (at < 0) {
        std::string name;
        ToUtf8(templateName, name);
        return ORVI_FAIL(kFail, E_INVALID_ARG, "templateName(%s) is not found.",
                         Doc::LogPath(name.c_str()));
    }
    Doc::RemovePageEntryAt(body->templatePages, static_cast<size_t>(at));
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

PageDoc* NoteDoc::GetTemplatePage(const String* templateName) const try {
    ORVI_BODY_OR(nullptr, kFail);
    std::string name = "[null]";
    if (templateName) ToUtf8(templateName, name);
    ORVI_DOC_LOG("GetTemplatePage - templateName[%s]", Doc::LogPath(name.c_str()));
    if (!templateName)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                            "GetTemplatePage - templateName is null.");
    if (m_impl->templatePages.empty()) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    const std::u16string given = Doc::UnitsOf(templateName);
    const int at =
        FindByUri(m_impl->templatePages, HasScheme(given) ? given : TemplateUri(templateName));
    if (at < 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    return m_impl->templatePages[static_cast<size_t>(at)].page;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

int NoteDoc::GetTemplatePageCount() const {
    ORVI_BODY_OR(0, kFail);
    const int count = static_cast<int>(m_impl->templatePages.size());
    ORVI_DOC_LOG("GetTemplatePageCount [%d]", count);
    return count;
}

bool NoteDoc::GetTemplatePageName(int templateIndex, String* templateName) const {
    ORVI_BODY_OR(false, kFail);
    ORVI_DOC_LOG("GetTemplatePageName - templateIndex[%d]", templateIndex);
    if (!templateName)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "GetTemplatePageName - templateName is NULL.");
    if (templateIndex < 0 || static_cast<size_t>(templateIndex) >= m_impl->templatePages.size())
        return ORVI_FAIL(kFail, E_OUT_OF_RANGE, "GetTemplatePageName - templateIndex is invalid.");
    PageDoc* page = m_impl->templatePages[static_cast<size_t>(templateIndex)].page;
    if (!page)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "GetTemplatePageName - Fail to get template page.");
    const String* uri = page->GetTemplateUri();
    const std::u16string units = Doc::UnitsOf(uri);
    if (!uri || !HasScheme(units))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "GetTemplatePageName - Fail to find scheme name.");
    if (units.size() == Doc::kTemplateSchemeLength) return ORVI_FAIL(kFail, E_INVALID_ARG);
    return templateName->SetSubstring(uri, static_cast<int>(Doc::kTemplateSchemeLength));
}

namespace {

// AppendTemplatePage and InsertTemplatePage: a page made from page 0 of a note file, its URI the
// path as given.
PageDoc* AddTemplateNotePage(NoteDoc* handle, NoteDocImpl* body, const String* templatePath,
                             bool insert, int index) try {
    const void* self = handle;
    const char* kind = insert ? "InsertTemplatePage" : "AppendTemplatePage";
    ORVI_DOC_LOG(">>> %s Start : %p", kind, self);
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (!templatePath)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "%s - templatePath is null.", kind);
    NoteDoc templateNote;
    const OpenTexts texts =
        insert ? OpenTexts{"InsertTemplatePage - (streamIn.Construct(fdIn))",
                           "InsertTemplatePage - (templateNote.Construct(&dirPath, &streamIn, "
                           "M->width))"}
               : OpenTexts{"AppendTemplatePage - (streamIn.Construct(fdIn))",
                           "AppendTemplatePage - (templateNote.Construct(&dirPath, &streamIn, "
                           "M->width))"};
    if (!OpenTemplateNote(*body, templatePath, body->loadWidth, &templateNote, texts))
        return nullptr;
    if (body->orientation != templateNote.GetOrientation()) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "%s - (M->orientation != templateNote.GetOrientation())",
                  kind);
        LastErrorKeeper keep;
        templateNote.Close(insert);
        return nullptr;
    }
    PageDoc* source = templateNote.GetPage(0);
    if (!source) {
        LastErrorKeeper keep;
        if (!insert) ORVI_DOC_LOG("AppendTemplatePage() - templatePage is null.");
        templateNote.Close(false);
        return nullptr;
    }
    MutexLock lock(GetNoteMutex());
    const Doc::TemplatePageNames names =
        insert ? Doc::TemplatePageNames{"InsertTemplatePage - (page == NULL)",
                                        "InsertTemplatePage - (page->Construct(templatePath, "
                                        "templatePage))",
                                        "InsertTemplatePage - insert index[%d]"}
               : Doc::TemplatePageNames{"AppendTemplatePage - (page == NULL)",
                                        "AppendTemplatePage - page->Construct()", nullptr};
    PageDoc* page =
        Doc::MakePageFromTemplate(*body, source, templatePath, body->pages, index, names);
    {
        LastErrorKeeper keep;
        // A refused insert removes the template note's folder; every other end keeps it.
        templateNote.Close(insert && !page);
    }
    if (!page) return nullptr;
    FinishPage(page);
    body->isChanged = true;
    ORVI_DOC_LOG("<<< %s End : %p", kind, self);
    return page;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

// AppendPages and InsertPages from a template page: all pages or none. A failure takes the pages
// of the run out again and puts the page-id list and the page files back as they were.
PageDoc* AddTemplatePageRun(NoteDoc* handle, NoteDocImpl* body, const String* templateName,
                            bool insert, int index, int count) try {
    const void* self = handle;
    const char* kind = insert ? "InsertPages" : "AppendPages";
    ORVI_DOC_LOG(">>> %s Start : %p", kind, self);
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (!templateName)
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG, "%s - templateName is null.", kind);
    if (!insert && count < 1) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    if (insert && count < 1) count = 1;
    if (body->templatePages.empty())
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE,
                            insert ? "InsertPages - M->templatePageList.GetCount() == 0"
                                   : "AppendPages - M->templatePageList.GetCount()");
    PageDoc* source = handle->GetTemplatePage(templateName);
    if (!source) {
        LastErrorKeeper keep;
        ORVI_DOC_LOG("%s() - templatePage is null.", kind);
        return nullptr;
    }
    if (body->orientation != source->GetOrientation())
        return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG,
                            "%s - (M->orientation != templatePage->GetOrientation())", kind);
    std::unique_ptr<String> uri = NewText(TemplateUri(templateName));
    if (!uri) return nullptr;
    const Doc::TemplatePageNames names =
        insert ? Doc::TemplatePageNames{"InsertPages - (page == NULL)",
                                        "InsertPages - (page->Construct(templatePath, "
                                        "templatePage))",
                                        "InsertPages - insert index[%d]"}
               : Doc::TemplatePageNames{"AppendPages - (page == NULL)",
                                        "AppendPages - page->Construct()", nullptr};

    const size_t start = insert ? static_cast<size_t>(index < 0 ? 0 : index) : body->pages.size();
    const size_t countBefore = body->pages.size();
    Doc::PageRunRollback rollback(*body);
    MutexLock lock(GetNoteMutex());
    PageDoc* first = nullptr;
    for (int i = 0; i < count; ++i) {
        PageDoc* page =
            Doc::MakePageFromTemplate(*body, source, uri.get(), body->pages, index, names);
        if (!page) {
            rollback.Undo(start, body->pages.size() - countBefore);
            ORVI_DOC_LOG("<<< %s Fail : %p", kind, self);
            return nullptr;
        }
        FinishPage(page);
        if (!first) first = page;
    }
    body->isChanged = true;
    ORVI_DOC_LOG("<<< %s End : %p", kind, self);
    return first;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

}  // namespace

PageDoc* NoteDoc::AppendTemplatePage(const String* templatePath) {
    return AddTemplateNotePage(this, m_impl.get(), templatePath, false, 0);
}

PageDoc* NoteDoc::InsertTemplatePage(int index, const String* templatePath) {
    return AddTemplateNotePage(this, m_impl.get(), templatePath, true, index);
}

PageDoc* NoteDoc::AppendPages(const String* templateName, int count) {
    return AddTemplatePageRun(this, m_impl.get(), templateName, false, 0, count);
}

PageDoc* NoteDoc::InsertPages(const String* templateName, int index, int count) {
    return AddTemplatePageRun(this, m_impl.get(), templateName, true, index, count);
}

bool NoteDoc::RevertToTemplatePage(int index) try {
    ORVI_DOC_LOG(">>> RevertToTemplatePage Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (body->pages.empty()) return true;
    if (index < 0 || static_cast<size_t>(index) >= body->pages.size())
        return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    PageDoc* page = body->pages[static_cast<size_t>(index)].page;
    if (!page) return ORVI_FAIL(kFail, E_INVALID_DATA);
    const String* uri = page->GetTemplateUri();
    std::unique_ptr<String> held;
    if (uri) {
        // The page's own URI may change while it is reverted; work on a copy.
        held = NewText(Doc::UnitsOf(uri));
        if (!held) return false;
    }
    return RevertToTemplatePage(index, held.get());
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::RevertToTemplatePage(int index, const String* templateUri) try {
    const void* self = this;
    ORVI_DOC_LOG(">>> RevertToTemplatePage Start : %p", self);
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (body->pages.empty()) return true;
    if (index < 0 || static_cast<size_t>(index) >= body->pages.size())
        return ORVI_FAIL(kFail, E_OUT_OF_RANGE);
    PageDoc* page = body->pages[static_cast<size_t>(index)].page;
    if (!page) return ORVI_FAIL(kFail, E_INVALID_DATA);

    if (!templateUri) {
        ORVI_DOC_LOG("This page don't have template uri! Removes all object!");
        page->RemoveAllObject();
        ORVI_DOC_LOG("<<< RevertToTemplatePage End : %p", self);
        return true;
    }
    const std::u16string units = Doc::UnitsOf(templateUri);
    if (HasScheme(units)) {
        const int at = FindByUri(body->templatePages, units);
        if (at >= 0) {
            PageDoc* source = body->templatePages[static_cast<size_t>(at)].page;
            if (body->orientation != source->GetOrientation())
                return ORVI_FAIL(kFail, E_INVALID_ARG,
                                 "RevertToTemplatePage : (M->orientation != "
                                 "templatePage->GetOrientation())");
            page->RemoveAllObject();
            if (!CopyObjects(source, page)) return false;
            ORVI_DOC_LOG("<<< RevertToTemplatePage End : %p", self);
            return true;
        }
    }
    NoteDoc templateNote;
    if (!OpenTemplateNote(*body, templateUri, body->newWidth, &templateNote,
                          {"RevertToTemplatePage : (streamIn.Construct(fdIn))",
                           "RevertToTemplatePage : (templateNote.Construct(&dirPath, &streamIn, "
                           "M->width))"}))
        return false;
    if (body->orientation != templateNote.GetOrientation()) {
        ORVI_FAIL(kFail, E_INVALID_ARG,
                  "RevertToTemplatePage : (M->orientation != templateNote.GetOrientation())");
        LastErrorKeeper keep;
        templateNote.Close(true);
        return false;
    }
    page->RemoveAllObject();
    bool copied = true;
    if (templateNote.GetPageCount() > 0) copied = CopyObjects(templateNote.GetPage(0), page);
    {
        LastErrorKeeper keep;
        templateNote.Close(true);
    }
    if (!copied) return false;
    ORVI_DOC_LOG("<<< RevertToTemplatePage End : %p", self);
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
