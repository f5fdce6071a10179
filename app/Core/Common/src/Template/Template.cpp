/*
 * Keeps an in-memory catalogue of note templates and of resource tables, each entry pairing a path
 * with resource numbers. Callers fix the program folder and the translator first, because paths
 * and titles are built when an entry is added and are not rebuilt later. Additions append to
 * vectors, and a getter then finds an entry by its position there. The covers differ: they are a
 * table of fixed size whose slots are overwritten. The state sits in one heap object, and a failed
 * allocation of it turns additions into no-ops and gives getters their fallback values.
 */
#include "Template/Template.h"

#include <new>

#include "AppPaths/AppPaths.h"

namespace ControlCore {

struct STemplate {
    struct _TEMPLATE_INFO {
        std::string title;
        std::string path;
        int previewId = 0;
        int thumbnailId = 0;
        bool portrait = true;
        int index = 0;
        int noteResourceId = 0;
    };
    // One row shared by the simple tables. A default row has an empty path and resource 0, which
    // is what a cover slot reports until setCover fills it.
    struct _COMMON_INFO {
        std::string path;
        int resourceId = 0;
    };

    std::vector<_TEMPLATE_INFO> templates;
    // Indexed directly by Template::Table values, so kTableCount has to stay above the largest of
    // them.
    std::vector<_COMMON_INFO> tables[Template::kTableCount];
    std::string programFolder;
    Template::Translator translator;
};

namespace {

// With size 3, indexes 0 to 2 pass while -1 and 3 fail. The sign is tested before the cast, so a
// negative index is rejected as such and not compared as a huge unsigned number.
bool InRange(size_t size, int index) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

}  // namespace

// The nothrow form leaves m_body null when memory runs out instead of throwing, which is why the
// methods test it before use. The covers get their slots here because setCover assigns to existing
// slots and does not grow the table.
Template::Template() : m_body(new (std::nothrow) STemplate) {
    if (m_body) m_body->tables[kCovers].resize(kCoverSlots);
}

Template::~Template() = default;

bool Template::initProgramFolder() {
    // The leading :: picks the free function. Without it the name would find the member, which
    // returns the folder stored here and is still empty at this point.
    return initProgramFolder(::getProgramFolder());
}

// Succeeds once. Later calls return false and keep the first folder, so entries added before and
// after share the same prefix. An empty folder is refused too, since emptiness is what marks the
// folder as not yet set.
bool Template::initProgramFolder(const std::string& folder) {
    if (!m_body || !m_body->programFolder.empty() || folder.empty()) return false;
    m_body->programFolder = folder;
    return true;
}

std::string Template::getProgramFolder() const {
    return m_body ? m_body->programFolder : std::string();
}

void Template::setTranslator(Translator translator) {
    if (m_body) m_body->translator = std::move(translator);
}

// Appends one template, whose index for the getters is the count before the call. Equal entries
// are not merged.
void Template::addTemplate(int titleStringId, const std::string& relativePath, int previewId,
                           int thumbnailId, bool portrait, int index, int noteResourceId) {
    if (!m_body) return;
    STemplate::_TEMPLATE_INFO info;
    // With no translator set, the title is the number in decimal, so id 512 gives "512". Setting a
    // translator later does not change titles already stored.
    info.title =
        m_body->translator ? m_body->translator(titleStringId) : std::to_string(titleStringId);
    // Plain concatenation: no separator is inserted, so one of the two parts has to carry the
    // slash.
    info.path = m_body->programFolder + relativePath;
    info.previewId = previewId;
    info.thumbnailId = thumbnailId;
    info.portrait = portrait;
    // Kept as data. The getters below go by position in the vector, not by this number.
    info.index = index;
    info.noteResourceId = noteResourceId;
    m_body->templates.push_back(std::move(info));
}

// An index out of range gives an empty string, which a caller cannot tell from a template with an
// empty title.
std::string Template::getTemplateTitle(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return {};
    return m_body->templates[static_cast<size_t>(index)].title;
}

std::string Template::getTemplatePath(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return {};
    return m_body->templates[static_cast<size_t>(index)].path;
}

// Returns -1 for a bad index, which stays distinct from 0, the default id of a template.
int Template::getTemplatePreviewId(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return -1;
    return m_body->templates[static_cast<size_t>(index)].previewId;
}

int Template::getTemplateThumbnailId(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return -1;
    return m_body->templates[static_cast<size_t>(index)].thumbnailId;
}

int Template::getTemplateNoteResourceId(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return -1;
    return m_body->templates[static_cast<size_t>(index)].noteResourceId;
}

// A bad index counts as portrait, matching the default in _TEMPLATE_INFO.
bool Template::isPortraitTemplate(int index) const {
    if (!m_body || !InRange(m_body->templates.size(), index)) return true;
    return m_body->templates[static_cast<size_t>(index)].portrait;
}

// An empty catalogue gives 0, while -1 means the body could not be allocated.
int Template::getTemplateCount() const {
    return m_body ? static_cast<int>(m_body->templates.size()) : -1;
}

// Stores the name as passed, without the program folder that add puts in front, so getCoverPath
// returns it unchanged. A slot out of range is ignored, and a repeated call replaces both fields.
void Template::setCover(int slot, const std::string& fileName, int resourceId) {
    if (!m_body || !InRange(m_body->tables[kCovers].size(), slot)) return;
    m_body->tables[kCovers][static_cast<size_t>(slot)] = {fileName, resourceId};
}

std::string Template::getCoverPath(int slot) const {
    return getPath(kCovers, slot);
}

int Template::getCoverResourceId(int slot) const {
    return getResourceId(kCovers, slot);
}

// Covers are turned away because push_back would lengthen a table whose size is meant to stay at
// kCoverSlots.
void Template::add(Table table, const std::string& relativePath, int resourceId) {
    if (!m_body || table == kCovers) return;
    m_body->tables[table].push_back({m_body->programFolder + relativePath, resourceId});
}

// Doubles as the validity check for getPath and getResourceId: a negative result covers both a
// missing body and a table value out of range.
int Template::getCount(Table table) const {
    if (!m_body || table < 0 || table >= kTableCount) return -1;
    return static_cast<int>(m_body->tables[table].size());
}

// The getCount test has to come first, since the short circuit keeps a null m_body or a bad table
// from being used in the second test.
std::string Template::getPath(Table table, int index) const {
    if (getCount(table) < 0 || !InRange(m_body->tables[table].size(), index)) return {};
    return m_body->tables[table][static_cast<size_t>(index)].path;
}

int Template::getResourceId(Table table, int index) const {
    if (getCount(table) < 0 || !InRange(m_body->tables[table].size(), index)) return -1;
    return m_body->tables[table][static_cast<size_t>(index)].resourceId;
}

// Shares one table with addBackground and addBackground3, so their entries are numbered together
// in the order of the calls.
void Template::addBackground2(const std::string& relativePath, int resourceId) {
    add(kBackgrounds, relativePath, resourceId);
}

void Template::addBackground3(const std::string& relativePath, int resourceId) {
    add(kBackgrounds, relativePath, resourceId);
}

// Generates the four thin wrappers of one table. T is pasted into the method names, and the table
// name resolves inside the class, so it needs no qualifier.
#define KAVEL_TEMPLATE_TABLE(T, table)                                       \
    void Template::add##T(const std::string& relativePath, int resourceId) { \
        add(table, relativePath, resourceId);                                \
    }                                                                        \
    std::string Template::get##T##Path(int index) const {                    \
        return getPath(table, index);                                        \
    }                                                                        \
    int Template::get##T##ResourceId(int index) const {                      \
        return getResourceId(table, index);                                  \
    }                                                                        \
    int Template::get##T##Count() const {                                    \
        return getCount(table);                                              \
    }
// Expands to addPlainTemplate, getPlainTemplatePath, getPlainTemplateResourceId and
// getPlainTemplateCount. Covers have no row here because they are set by slot and not appended.
KAVEL_TEMPLATE_TABLE(PlainTemplate, kPlainTemplates)
KAVEL_TEMPLATE_TABLE(Background, kBackgrounds)
KAVEL_TEMPLATE_TABLE(Pattern, kPatterns)
KAVEL_TEMPLATE_TABLE(ScribletBackground, kScribletBackgrounds)
KAVEL_TEMPLATE_TABLE(ClipArt, kClipArt)
KAVEL_TEMPLATE_TABLE(ClipArtThumbnail, kClipArtThumbnails)
KAVEL_TEMPLATE_TABLE(Frame, kFrames)
KAVEL_TEMPLATE_TABLE(FramePreview, kFramePreviews)
KAVEL_TEMPLATE_TABLE(Shape, kShapes)
KAVEL_TEMPLATE_TABLE(ShapeThumbnail, kShapeThumbnails)
KAVEL_TEMPLATE_TABLE(TemplateImage, kTemplateImages)
KAVEL_TEMPLATE_TABLE(VideoIcon, kVideoIcons)
#undef KAVEL_TEMPLATE_TABLE

}  // namespace ControlCore
