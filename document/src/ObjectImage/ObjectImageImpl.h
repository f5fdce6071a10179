#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ObjectBase/ObjectChangeFlag.h"
#include "_HistoryManager/HistoryCommand.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectImage.h"
#include "orvi/String.h"

namespace Orvi {

class Bitmap;
class MediaFileManager;
class ObjectBaseImpl;

// The command types images record.
enum ImageCommandType : int32_t {
    COMMAND_IMAGE_PICTURE = 30,  // also the border picture, with its own apply function
    COMMAND_IMAGE_LINE_BORDER_COLOR = 31,
    COMMAND_IMAGE_LINE_BORDER_WIDTH = 32,
    COMMAND_IMAGE_BORDER_TYPE = 33,
    COMMAND_IMAGE_CROP_RECT = 34,
    COMMAND_IMAGE_HINT_TEXT = 35,
    COMMAND_IMAGE_HINT_TEXT_COLOR = 36,
    COMMAND_IMAGE_HINT_TEXT_FONT_SIZE = 37,
    COMMAND_IMAGE_HINT_TEXT_OFFSET = 38,
    COMMAND_IMAGE_HINT_TEXT_ENABLED = 39,
    COMMAND_IMAGE_RECT = 41,
    COMMAND_IMAGE_COPY = 42,
    COMMAND_IMAGE_BORDER_WIDTH = 43,
};

// The picture state a picture command keeps (word 0 of its data; the page's background command
// uses the same record). A record a setter fills borrows its path; the history's copy owns its
// path and bitmap.
struct HistoryImageData {
    const String* path = nullptr;
    const Bitmap* bitmap = nullptr;
    Rect rect;
    int32_t base = 0;
    int32_t rotation = 0;
    bool volatileImage = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

// A decoded picture handed out to callers. A picture that is replaced while handed out is kept
// until every use of this slot is released, so no holder is left with a freed bitmap.
class DecodedPicture {
public:
    DecodedPicture() = default;
    ~DecodedPicture();
    DecodedPicture(const DecodedPicture&) = delete;
    DecodedPicture& operator=(const DecodedPicture&) = delete;

    // The current bitmap with one use more, decoded by decode when there is none; null (no use
    // counted) when decoding fails.
    template <class Decode>
    const Bitmap* Get(Decode decode) {
        if (!m_bitmap) m_bitmap = decode();
        if (!m_bitmap) return nullptr;
        ++m_uses;
        return m_bitmap;
    }
    // One use less; at none every bitmap of the slot is freed.
    void Release();
    // Forgets the current bitmap (freed now, or once its uses are released).
    void Drop();
    // Makes the bitmap (taken over) the current one, as if it had just been decoded.
    void Preset(const Bitmap* bitmap) {
        Drop();
        m_bitmap = bitmap;
    }
    // Replaces the current bitmap by a changed copy of it (when one can be made).
    template <class Change>
    void Replace(Change change) {
        if (!m_bitmap) return;
        const Bitmap* changed = change(m_bitmap);
        if (!changed) return;
        Drop();
        m_bitmap = changed;
    }
    const Bitmap* Current() const { return m_bitmap; }
    int Uses() const { return m_uses; }

private:
    void FreeAll();

    const Bitmap* m_bitmap = nullptr;
    int m_uses = 0;
    std::vector<const Bitmap*> m_retired;
};

// The body of an image object.
class ObjectImageImpl {
public:
    ObjectImageImpl(ObjectImage* owner, ObjectBaseImpl* base) : owner(owner), base(base) {}
    ~ObjectImageImpl();

    static ObjectImageImpl* Of(const ObjectImage* image) { return image->m_impl.get(); }

    // Whether changes are recorded (attached to a page with a history).
    bool IsRecording() const;
    // The attach record's media store, or null.
    MediaFileManager* Media() const;
    bool IsAttached() const;
    // The width nine-patch rects refer to: the page's width (the note's while the page has none);
    // 0 when detached.
    int32_t ReferenceWidth() const;

    // Replaces the picture (path null: removes it). With a store the file is bound there and the
    // path becomes the store's copy; without one the path is kept as given. The new file is bound
    // before the old one is released, and a failure keeps the picture as it was. isTemp says the
    // new path is a scratch file of this object.
    bool PictureStep(MediaFileManager* media, const String* path, Rect ninePatch, int32_t baseWidth,
                     bool isTemp);
    // The same for the border picture (no size read, flips untouched).
    bool BorderStep(MediaFileManager* media, const String* path, Rect ninePatch, int32_t baseWidth,
                    bool isTemp);

    // Body setters: they record nothing and mark the image changed.
    void SetCrop(Rect crop);
    void SetLineColor(uint32_t color);
    void SetLineWidth(float width);
    void SetBorderKind(int32_t type);
    void SetBorderWidths(float left, float top, float right, float bottom);
    bool SetHint(const String* text);
    void SetHintColor(uint32_t color);
    void SetHintFontSize(float size);
    void SetHintOffset(float offset);
    void SetHintEnabled(bool enabled);
    // Toggles the flips the marks name, mirroring the crop rect and the decoded pictures.
    void Mirror(bool horizontal, bool vertical);

    // Drops the cache image: its file, its path and its bitmap.
    void InvalidateCache();
    // Deletes the scratch files this object owns.
    void DeleteScratchFiles();

    ObjectImage* owner;
    ObjectBaseImpl* base;
    Rect cropRect;
    uint32_t lineBorderColor = ObjectImage::DEFAULT_COLOR;
    float lineBorderWidth = 0;
    int32_t borderType = ObjectImage::BORDER_TYPE_NONE;
    std::unique_ptr<String> hintText;
    uint32_t hintTextColor = ObjectImage::DEFAULT_COLOR;
    float hintTextFontSize = ObjectImage::DEFAULT_HINT_TEXT_FONT_SIZE;
    float hintTextBaseWidth = 0;
    float hintTextBaseHeight = 0;
    float hintTextBaseFontSize = ObjectImage::DEFAULT_HINT_TEXT_FONT_SIZE;
    float hintTextVerticalOffset = 0;
    bool hintTextEnabled = false;
    ObjectChangeFlag changed{base};
    std::unique_ptr<String> uri;
    int32_t imageId = -1;
    bool isTempUri = false;
    DecodedPicture image;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    Rect ninePatchRect;
    int32_t ninePatchBaseWidth = 0;
    bool transparency = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
    std::unique_ptr<String> imageBorderPath;
    int32_t imageBorderId = -1;
    bool isTempImageBorderPath = false;
    Rect imageBorderNinePatchRect;
    DecodedPicture imageBorder;
    int32_t imageBorderNinePatchBaseWidth = 0;
    float imageBorderLeftWidth = 0;
    float imageBorderTopWidth = 0;
    float imageBorderRightWidth = 0;
    float imageBorderBottomWidth = 0;
    DecodedPicture cacheImage;
    std::unique_ptr<String> cacheImagePath;
};

namespace Doc {

// Records one image command in the attach record's history; false when the history refuses.
bool RecordImageCommand(ObjectImageImpl* body, int32_t type, const HistoryData& undo,
                        const HistoryData& redo, RectF update);
// The picture command of the border (type 30 with the border's apply function).
bool RecordImageBorderCommand(ObjectImageImpl* body, const HistoryData& undo,
                              const HistoryData& redo, RectF update);
// Installs the copy and free rules of the image commands (once per process).
void RegisterImageCommandRules();
// The copy and free rules of a HistoryImageData word, shared with the page's background command.
bool CopyHistoryImageData(HistoryWord* word);
void FreeHistoryImageData(HistoryWord* word);

}  // namespace Doc

}  // namespace Orvi
