#include "NoteDoc/NoteLoad.h"

#include <cmath>
#include <set>

#include "NoteDoc/NoteCacheFiles.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "orvi/Error.h"

namespace Orvi::Doc {

namespace {

constexpr uint32_t kFirstVersionWithTemplateList = 22;

// Drops every id of the list that an earlier entry (or taken) already names: one page file backs
// one page, or two pages would share it and the save of one would undo the other.
void DropRepeatedIds(std::vector<std::u16string>* ids, std::set<std::u16string>* taken) {
    size_t kept = 0;
    for (size_t i = 0; i < ids->size(); ++i) {
        if (!taken->insert((*ids)[i]).second) {
            ORVI_DOC_LOG("Load - page id listed twice; the repeat is dropped");
            continue;
        }
        if (kept != i) (*ids)[kept] = std::move((*ids)[i]);
        ++kept;
    }
    ids->resize(kept);
}

}  // namespace

bool LoadNoteFiles(const std::string& cacheDir, const NoteLoadOptions& options, int32_t orientation,
                   NoteLoadResult* out) {
    ORVI_DOC_LOG("=== Start to Load File ===");
    std::vector<uint8_t> bytes;
    if (!ReadNoteCacheFile(cacheDir + "/" + kNoteHeaderFile, kMaxNoteHeaderBytes, &bytes)) {
        ORVI_DOC_LOG("Load - File not opened!!! errno = %d", 0);
        return false;
    }
    NoteHeader& header = out->header;
    if (!ReadNoteHeader(bytes.data(), bytes.size(), options.skipIdentity, &header)) return false;

    if (header.formatVersion < kFirstVersionWithPageIdFile) {
        out->pageIds = header.inlinePageIds;
    } else if (!LoadPageIdList(cacheDir, kPageIdFile, options.recoverCache, &out->pageIds)) {
        return false;
    }
    if (header.formatVersion >= kFirstVersionWithTemplateList) {
        LastErrorKeeper keep;
        LoadPageIdList(cacheDir, kTemplatePageIdFile, options.recoverCache, &out->templatePageIds);
    }
    std::set<std::u16string> taken;
    DropRepeatedIds(&out->pageIds, &taken);
    DropRepeatedIds(&out->templatePageIds, &taken);

    // The page follows the display width, within the screen-area cap.
    const int32_t displayWidth = options.loadWidth ? options.loadWidth : header.width;
    float height = header.height;
    const float ratio = static_cast<float>(displayWidth) / static_cast<float>(header.width);
    if (ratio != 1.0f) height *= ratio;
    if (!std::isfinite(height) || height <= 0)
        return ORVI_FAIL(kFail, E_INVALID_DATA, "Load - invalid page height");
    int width = 0, fitted = 0;
    GetMaxWidthHeight(displayWidth, height, &width, &fitted);
    // A size that fits to nothing is no page size; it would be saved as one the reader refuses.
    if (width < 1 || fitted < 1)
        return ORVI_FAIL(kFail, E_INVALID_DATA, "Load - invalid page size %d x %d", width, fitted);
    out->width = width;
    out->height = static_cast<float>(fitted);
    out->orientation = orientation;
    if (options.openRotation % 180 != 0) {
        out->width = fitted;
        out->height = static_cast<float>(width);
        out->orientation = orientation == 0 ? 1 : 0;
    }

    if (header.fieldCheckFlag & kFieldAttachment) {
        if (!LoadAttachTable(cacheDir, &out->attachments)) {
            ORVI_DOC_LOG("Load - Failed to load attach file information. Skip...");
            out->attachmentsRead = false;
        }
    }
    out->rotation = options.openRotation;
    if (header.rotation != 0)
        out->rotation =
            static_cast<int32_t>((int64_t{options.openRotation} + int64_t{header.rotation}) % 360);
    ORVI_DOC_LOG("=== Complete to Load File ===");
    return true;
}

}  // namespace Orvi::Doc
