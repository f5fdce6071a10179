#pragma once

// The catalogue of the program's built-in templates and assets: the template notes offered when
// a note is made, and thirteen tables of asset files (plain templates, backgrounds, patterns,
// covers, Scriblet backgrounds, clip art and its thumbnails, frames and their previews, shape
// definitions and their thumbnails, template pictures, video icons). Each entry pairs a file
// below the program folder with the id of the program resource it is written from. The
// catalogue holds no rows of its own: the application fills it at start-up and everything else
// reads it by table and index. Paths are UTF-8 with "/".

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ControlCore {

struct STemplate;

class Template {
public:
    // Turns a title's string id into its text in the user-interface language.
    using Translator = std::function<std::string(int stringId)>;

    static constexpr int kCoverSlots = 10;

    Template();
    virtual ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // Takes the program folder (getProgramFolder()) while none is set; false, unchanged, once
    // one is.
    bool initProgramFolder();
    bool initProgramFolder(const std::string& folder);
    std::string getProgramFolder() const;

    // The titles' texts; without one a title is its id in decimal.
    void setTranslator(Translator translator);

    // Template notes. The path is the program folder followed by the relative path.
    void addTemplate(int titleStringId, const std::string& relativePath, int previewId,
                     int thumbnailId, bool portrait, int index, int noteResourceId);
    std::string getTemplateTitle(int index) const;   // "" out of range
    std::string getTemplatePath(int index) const;    // "" out of range
    int getTemplatePreviewId(int index) const;       // -1 out of range
    int getTemplateThumbnailId(int index) const;     // -1 out of range
    int getTemplateNoteResourceId(int index) const;  // -1 out of range
    bool isPortraitTemplate(int index) const;        // true out of range
    int getTemplateCount() const;                    // -1 without a body

    // Covers: ten slots of bare file names; a slot outside 0 to 9 is ignored.
    void setCover(int slot, const std::string& fileName, int resourceId);
    std::string getCoverPath(int slot) const;
    int getCoverResourceId(int slot) const;

#define KAVEL_TEMPLATE_TABLE(T)                                   \
    void add##T(const std::string& relativePath, int resourceId); \
    std::string get##T##Path(int index) const;                    \
    int get##T##ResourceId(int index) const;                      \
    int get##T##Count() const;
    KAVEL_TEMPLATE_TABLE(PlainTemplate)
    KAVEL_TEMPLATE_TABLE(Background)
    KAVEL_TEMPLATE_TABLE(Pattern)
    KAVEL_TEMPLATE_TABLE(ScribletBackground)
    KAVEL_TEMPLATE_TABLE(ClipArt)
    KAVEL_TEMPLATE_TABLE(ClipArtThumbnail)
    KAVEL_TEMPLATE_TABLE(Frame)
    KAVEL_TEMPLATE_TABLE(FramePreview)
    KAVEL_TEMPLATE_TABLE(Shape)
    KAVEL_TEMPLATE_TABLE(ShapeThumbnail)
    KAVEL_TEMPLATE_TABLE(TemplateImage)
    KAVEL_TEMPLATE_TABLE(VideoIcon)
#undef KAVEL_TEMPLATE_TABLE
    // The backgrounds come in three runs, each with its own adder of the same effect.
    void addBackground2(const std::string& relativePath, int resourceId);
    void addBackground3(const std::string& relativePath, int resourceId);

    // The common tables by their position (0 plain templates ... 12 video icons), for readers
    // that walk them.
    enum Table : int {
        kPlainTemplates,
        kBackgrounds,
        kPatterns,
        kCovers,
        kScribletBackgrounds,
        kClipArt,
        kClipArtThumbnails,
        kFrames,
        kFramePreviews,
        kShapes,
        kShapeThumbnails,
        kTemplateImages,
        kVideoIcons,
        kTableCount
    };
    int getCount(Table table) const;                    // -1 without a body or table
    std::string getPath(Table table, int index) const;  // "" out of range
    int getResourceId(Table table, int index) const;    // -1 out of range

private:
    void add(Table table, const std::string& relativePath, int resourceId);

    std::unique_ptr<STemplate> m_body;
};

}  // namespace ControlCore
