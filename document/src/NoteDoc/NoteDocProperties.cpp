// The note-wide properties: template URI, application name and version, geo tag, author, cover
// image and the two page summaries, and their part of "note.note".
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <new>

#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "orvi/Error.h"
#include "orvi/Handle.h"
#include "orvi/Image.h"
#include "orvi/Mutex.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;

namespace {

// The outcome of putting a text into a field.
enum class TextChange { kFailed, kSame, kChanged };

// Puts text (null: none) into field. Texts longer than maxUnits are refused with E_INVALID_ARG
// before anything changes.
TextChange SetText(std::unique_ptr<String>& field, const String* text, int maxUnits) try {
    if (!text) {
        if (!field) return TextChange::kSame;
        field.reset();
        return TextChange::kChanged;
    }
    if (text->GetLength() > maxUnits) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "the text of %d units is longer than %d", text->GetLength(),
                  maxUnits);
        return TextChange::kFailed;
    }
    if (field && Doc::UnitsOf(field.get()) == Doc::UnitsOf(text)) return TextChange::kSame;
    if (!field) {
        std::unique_ptr<String> made(new (std::nothrow) String);
        if (!made || !made->Construct(text)) {
            ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
            return TextChange::kFailed;
        }
        field = std::move(made);
        return TextChange::kChanged;
    }
    if (!field->Set(text)) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return TextChange::kFailed;
    }
    return TextChange::kChanged;
} catch (const std::bad_alloc&) {
    ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return TextChange::kFailed;
}

// The same for a field held as a raw pointer (the author record's members).
TextChange SetText(String*& field, const String* text, int maxUnits) {
    std::unique_ptr<String> held(field);
    const TextChange change = SetText(held, text, maxUnits);
    field = held.release();
    return change;
}

// The extension of a file name ("" when it has none worth keeping): letters and digits only.
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size() || name.size() - dot > 9) return {};
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return {};
    }
    return name.substr(dot);
}

// A cover name of the note's own choosing that no file of the folder has yet and that differs
// from the current cover, so the current one stays until the new one is in place.
bool ChooseCoverName(const std::string& dir, const std::string& current,
                     const std::string& sourceName, std::string* out) {
    const std::string extension = ExtensionOf(sourceName);
    const uint64_t seed = static_cast<uint64_t>(Doc::GetCurrentTimeMicroseconds());
    for (uint32_t attempt = 0; attempt < 64; ++attempt) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "cover_%012llx",
                      static_cast<unsigned long long>((seed + attempt) & 0xFFFFFFFFFFFFull));
        std::string name = stem + extension;
        String text;
        if (!text.Construct(name.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (name == current || !Doc::IsCoverEntryName(&text) || Doc::PathExists(dir + "/" + name))
            continue;
        *out = std::move(name);
        return true;
    }
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "SetCoverImage - no free cover name");
}

bool RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                     "SetCoverImage - Fail to unlink previous cover image(%s). errno = [%d]",
                     Doc::LogPath(path.c_str()), errno);
}

// The largest cover side for a page width: 1.78 times it, down to a multiple of 4 (at least 4);
// 0 (no limit) for a note without width.
int CoverSideFor(int width) {
    if (width <= 0) return 0;
    const int side = (static_cast<int>(width * 1.78) / 4) * 4;
    return side > 0 ? side : 4;
}

}  // namespace

namespace Doc {

bool FillNoteHeaderProperties(const NoteDocImpl& note, NoteHeader* header, bool* hasAuthor) {
    auto units = [](const std::unique_ptr<String>& text) -> NoteString {
        if (!text) return std::nullopt;
        return UnitsOf(text.get());
    };
    auto raw = [](const String* text) -> NoteString {
        if (!text) return std::nullopt;
        return UnitsOf(text);
    };
    header->appName = units(note.appName);
    header->appMajorVersion = note.appMajorVersion;
    header->appMinorVersion = note.appMinorVersion;
    header->appPatchName = units(note.appPatchName);
    *hasAuthor = note.authorInfo != nullptr;
    if (note.authorInfo) {
        header->author.name = raw(note.authorInfo->name);
        header->author.phoneNumber = raw(note.authorInfo->phoneNumber);
        header->author.email = raw(note.authorInfo->email);
        header->author.imageId = note.authorImageId;
    }
    header->latitude = note.geoTagLatitude;
    header->longitude = note.geoTagLongitude;
    header->extraData.clear();
    if (note.extraData && !note.extraData->IsEmpty()) {
        const int size = note.extraData->GetBinarySize();
        if (size < 0) return ORVI_FAIL(kFail, E_INVALID_STATE);
        header->extraData.resize(static_cast<size_t>(size));
        if (!note.extraData->GetBinary(header->extraData.data(), header->extraData.size()))
            return false;
    }
    header->templateUri = units(note.templateUri);
    header->propertyFlag &= ~(kPropertyTaggedPage | kPropertyAllTextOnly);
    if (note.hasTaggedPage) header->propertyFlag |= kPropertyTaggedPage;
    if (note.isAllPageTextOnly) header->propertyFlag |= kPropertyAllTextOnly;
    return true;
}

}  // namespace Doc

bool NoteDoc::HasTaggedPage() const {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->hasTaggedPage = false;
    for (const NotePageEntry& entry : body->pages) {
        if (entry.page && entry.page->GetTagCount() != 0) {
            body->hasTaggedPage = true;
            break;
        }
    }
    return body->hasTaggedPage;
}

bool NoteDoc::IsAllPageTextOnly() const {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    bool all = !body->pages.empty();
    for (const NotePageEntry& entry : body->pages) {
        if (!entry.page || !entry.page->IsTextOnly()) {
            all = false;
            break;
        }
    }
    body->isAllPageTextOnly = all;
    return all;
}

double NoteDoc::GetGeoTagLatitude() const {
    ORVI_BODY_OR(0.0, kFail);
    return m_impl->geoTagLatitude;
}

double NoteDoc::GetGeoTagLongitude() const {
    ORVI_BODY_OR(0.0, kFail);
    return m_impl->geoTagLongitude;
}

const String* NoteDoc::GetAppName() const {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->appName.get();
}

const String* NoteDoc::GetAppPatchName() const {
    ORVI_BODY_OR(nullptr, kFail);
    return m_impl->appPatchName.get();
}

int NoteDoc::GetAppMajorVersion() const {
    ORVI_BODY_OR(-1, kFail);
    return m_impl->appMajorVersion;
}

int NoteDoc::GetAppMinorVersion() const {
    ORVI_BODY_OR(-1, kFail);
    return m_impl->appMinorVersion;
}

bool NoteDoc::SetTemplateUri(const String* uri) {
    ORVI_BODY_OR(false, kFail);
    m_impl->CheckThread(__LINE__);
    const TextChange change = SetText(m_impl->templateUri, uri, Doc::kMaxNoteTextUnits);
    if (change == TextChange::kFailed) return false;
    if (change == TextChange::kChanged) m_impl->isChanged = true;
    return true;
}

bool NoteDoc::SetAppName(const String* name) {
    ORVI_BODY_OR(false, kFail);
    m_impl->CheckThread(__LINE__);
    const TextChange change = SetText(m_impl->appName, name, Doc::kMaxNoteTextUnits);
    if (change == TextChange::kFailed) return false;
    if (change == TextChange::kChanged) m_impl->isChanged = true;
    return true;
}

bool NoteDoc::SetAppVersion(int major, int minor, const String* patchName) {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    const TextChange change = SetText(body->appPatchName, patchName, Doc::kMaxPatchNameUnits);
    if (change == TextChange::kFailed) return false;
    if (change == TextChange::kChanged || body->appMajorVersion != major ||
        body->appMinorVersion != minor)
        body->isChanged = true;
    body->appMajorVersion = major;
    body->appMinorVersion = minor;
    return true;
}

bool NoteDoc::SetGeoTag(double latitude, double longitude) {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    // The comparisons also refuse NaN.
    if (!(latitude >= -90.0 && latitude <= 90.0) || !(longitude >= -180.0 && longitude <= 180.0))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "SetGeoTag - latitude[%f], longitude[%f]", latitude,
                         longitude);
    if (body->geoTagLatitude != latitude || body->geoTagLongitude != longitude)
        body->isChanged = true;
    body->geoTagLatitude = latitude;
    body->geoTagLongitude = longitude;
    return true;
}

bool NoteDoc::SetAuthorInfo(const AuthorInfo* info) try {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (!info) {
        if (!body->authorInfo) return true;
        if (body->authorInfo->imageUri && body->authorImageId != -1)
            body->mediaFileManager->Release(body->authorImageId);
        delete body->authorInfo->name;
        delete body->authorInfo->phoneNumber;
        delete body->authorInfo->email;
        delete body->authorInfo->imageUri;
        body->authorInfo.reset();
        body->authorImageId = -1;
        body->isChanged = true;
        return true;
    }
    // Texts the note file cannot hold are refused before anything changes.
    for (const String* text : {info->name, info->phoneNumber, info->email}) {
        if (text && text->GetLength() > Doc::kMaxNoteTextUnits)
            return ORVI_FAIL(kFail, E_INVALID_ARG,
                             "SetAuthorInfo - a text of %d units is longer than %d",
                             text->GetLength(), Doc::kMaxNoteTextUnits);
    }
    if (!body->authorInfo) {
        body->authorInfo.reset(new (std::nothrow) AuthorInfo);
        if (!body->authorInfo) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    AuthorInfo& mine = *body->authorInfo;
    for (auto [field, text] : {std::pair<String**, const String*>{&mine.name, info->name},
                               {&mine.phoneNumber, info->phoneNumber},
                               {&mine.email, info->email}}) {
        const TextChange change = SetText(*field, text, Doc::kMaxNoteTextUnits);
        if (change == TextChange::kFailed) return false;
        if (change == TextChange::kChanged) body->isChanged = true;
    }

    if (!info->imageUri) {
        if (mine.imageUri) {
            if (body->authorImageId != -1) body->mediaFileManager->Release(body->authorImageId);
            delete mine.imageUri;
            mine.imageUri = nullptr;
            body->authorImageId = -1;
            body->isChanged = true;
        }
        return true;
    }
    if (!Image::IsSupportedImage(info->imageUri)) return false;
    std::unique_ptr<String> uri(new (std::nothrow) String);
    if (!uri || !uri->Construct(info->imageUri)) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // The new picture is bound before the old one is released, so a picture equal to the old
    // one keeps its stored copy; a picture that cannot be bound leaves the old one in place.
    int32_t newId = -1;
    if (!uri->IsEmpty()) {
        newId = body->mediaFileManager->Bind(uri.get());
        if (newId == -1) {
            LastErrorKeeper keep;
            ORVI_DOC_LOG("SetAuthorInfo - Fail to bind the author image");
            return false;
        }
    }
    if (mine.imageUri && body->authorImageId != -1)
        body->mediaFileManager->Release(body->authorImageId);
    delete mine.imageUri;
    mine.imageUri = uri.release();
    body->authorImageId = newId;
    body->isChanged = true;
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

bool NoteDoc::SetCoverImage(const String* path) try {
    ORVI_BODY_OR(false, kFail);
    NoteDocImpl* body = m_impl.get();
    body->CheckThread(__LINE__);
    if (body->isReadOnly)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "SetCoverImage - This note is read-only.");
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);

    if (!path) {
        if (body->coverImageName.empty()) return true;
        MutexLock lock(GetNoteMutex());
        if (!RemoveFile(dir + "/" + body->coverImageName)) return false;
        body->coverImageName.clear();
        body->isChanged = true;
        return true;
    }
    if (!Image::IsSupportedImage(path)) return false;
    std::string source;
    if (ToUtf8(path, source) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    const size_t cut = source.find_last_of("/\\");
    const std::string nameOnly = cut == std::string::npos ? source : source.substr(cut + 1);
    if (nameOnly.empty())
        return ORVI_FAIL(kFail, E_INVALID_ARG, "SetCoverImage - ( nameOnly.GetLength() == 0 )");
    const int maxSide = CoverSideFor(GetWidth());

    MutexLock lock(GetNoteMutex());
    std::string name;
    if (!ChooseCoverName(dir, body->coverImageName, nameOnly, &name)) return false;
    const std::string destination = dir + "/" + name;
    String target;
    if (!target.Construct(destination.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    Image::Info info{0, 0, 0};
    if (!Image::GetInfo(path, &info)) info = Image::Info{0, 0, 0};
    const int height = std::abs(info.height);
    bool copied = false;
    if (maxSide != 0 && (info.width > maxSide || height > maxSide))
        copied = Image::ResizeImage(path, &target, maxSide, maxSide, true);
    if (!copied) copied = Doc::OrviCopyFile1(destination.c_str(), source.c_str());
    if (!copied) {
        LastErrorKeeper keep;
        ::unlink(destination.c_str());
        ORVI_DOC_LOG("SetCoverImage - Fail to copy the cover image(%s)",
                     Doc::LogPath(source.c_str()));
        return false;
    }
    // The new cover is in place: only now does the previous one go.
    if (!body->coverImageName.empty() && !RemoveFile(dir + "/" + body->coverImageName)) {
        LastErrorKeeper keep;
        ::unlink(destination.c_str());
        return false;
    }
    body->coverImageName = name;
    body->isChanged = true;
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
