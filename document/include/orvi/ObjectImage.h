#pragma once

#include <cstdint>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/ObjectBase.h"

namespace Orvi {

class Bitmap;
class String;
class ObjectImageImpl;

// A picture on a page (object type 3), drawn into the object's rect: an optional crop rect and
// nine-patch rect in picture pixels, a line border or a border picture, a hint text drawn over
// it, mirror flags, and the cache image the canvas keeps of its composed drawing.
//
// While the image is attached to a page, its picture and border picture are files of the note's
// media store, known by media ids; the byte form carries only those ids. Detached, a picture is
// the caller's file or a scratch file of the image's own in the SDK cache folder, which attaching
// moves into the store. While attached to a page with a history, every setter except
// SetTransparency and SetCacheImage records its change as one undo command.
//
// GetImage, GetImageBorder and GetCacheImage hand out a decoded bitmap; each call that returns
// one is matched by one call of the release that goes with it. A bitmap handed out stays valid
// until it is released, also when the picture changes in between.
class ORVI_EXPORT ObjectImage : public ObjectBase {
public:
    enum BorderType : int32_t {
        BORDER_TYPE_NONE = 0,
        BORDER_TYPE_LINE = 1,
        BORDER_TYPE_LINE_STYLE2 = 2,  // bottom and right edges only
        BORDER_TYPE_LINE_STYLE3 = 3,
        BORDER_TYPE_IMAGE = 4,
    };

    static constexpr uint32_t DEFAULT_COLOR = 0xFF000000u;
    static constexpr float DEFAULT_HINT_TEXT_FONT_SIZE = 10.0f;
    // The longest hint text the byte form can count.
    static constexpr int MAX_HINT_TEXT_LENGTH = 0xFFFF;

    ObjectImage();
    ~ObjectImage() override;

    bool Construct();
    bool Construct(bool templateProperty);

    // Picture. A null path or bitmap removes the picture. A path must name a readable image file
    // the SDK decodes; a bitmap is kept as a ".kvi" file. A failure keeps the picture it had.
    bool SetImage(const String* path);
    bool SetImage(const String* path, Rect ninePatch);
    bool SetImage(const Bitmap* bitmap);
    bool SetImage(const Bitmap* bitmap, Rect ninePatch);
    // A picture file made for this image alone, with its decoding: the image takes both over.
    // path is a scratch file (deleted with the image, moved into the note's store when it
    // attaches); decoded is BitmapFactory::CreateBitmap of exactly that file, which GetImage
    // hands out instead of decoding the file again as long as the stored copy holds the same
    // bytes. Detached images only (attached: E_INVALID_STATE). On failure nothing is taken.
    bool AdoptImage(const String* path, const Bitmap* decoded);
    const Bitmap* GetImage() const;
    void ReleaseImage() const;
    const String* GetImagePath() const;
    Rect GetNinePatchRect() const;
    // The page's reference width over the width the nine-patch was set at (1 when detached).
    float GetNinePatchRatio() const;
    bool SetCropRect(Rect crop);
    Rect GetCropRect() const;
    bool SetTransparency(bool transparency);
    bool GetTransparency() const;

    // Borders. Setting a border picture also sets BORDER_TYPE_IMAGE.
    bool SetImageBorder(const Bitmap* bitmap, Rect ninePatch);
    const Bitmap* GetImageBorder() const;
    void ReleaseImageBorder() const;
    const String* GetImageBorderPath() const;
    Rect GetImageBorderNinePatchRect() const;
    float GetImageBorderNinePatchRatio() const;
    bool SetImageBorderWidth(float left, float top, float right, float bottom);  // each >= 0
    float GetImageBorderLeftWidth() const;
    float GetImageBorderTopWidth() const;
    float GetImageBorderRightWidth() const;
    float GetImageBorderBottomWidth() const;
    bool SetLineBorderColor(uint32_t color);
    uint32_t GetLineBorderColor() const;
    bool SetLineBorderWidth(float width);  // >= 0
    float GetLineBorderWidth() const;
    bool SetBorderType(BorderType type);  // 0 to 4
    BorderType GetBorderType() const;

    // Hint text; at most MAX_HINT_TEXT_LENGTH units (longer: E_INVALID_ARG).
    bool SetHintText(const String* text);
    const String* GetHintText() const;
    bool SetHintTextColor(uint32_t color);
    uint32_t GetHintTextColor() const;
    bool SetHintTextFontSize(float size);  // >= 0
    float GetHintTextFontSize() const;
    bool SetHintTextVerticalOffset(float offset);  // >= 0
    float GetHintTextVerticalOffset() const;
    bool SetHintTextEnabled(bool enabled);
    bool IsHintTextEnabled() const;

    // The canvas's cache of the composed drawing, kept as a raw file in the SDK cache folder and
    // dropped by every change that alters the drawing's size or borders.
    bool SetCacheImage(const Bitmap* bitmap);
    const Bitmap* GetCacheImage() const;
    void ReleaseCacheImage() const;

    // ObjectBase. SetRect with flag set only stores the rect; without it a rect with left > right
    // (or top > bottom) mirrors the picture and the hint text follows the new size.
    bool SetRect(RectF rect, bool flag) override;
    float GetMinWidth() const override;
    float GetMinHeight() const override;
    RectF GetDrawnRect() const override;
    bool Copy(const ObjectBase* source) override;
    void ClearChangedFlag() override;
    bool IsChanged() const override;
    void OnAttach(intptr_t attachRecord) override;
    void OnDetach() override;
    int GetMinFormatVersion() const override;
    int GetBinarySize() const override;
    int GetBinary(unsigned char* buffer) const override;
    // size is the number of bytes of the record at data.
    bool ApplyBinary(const unsigned char* data, unsigned int formatVersion, int size, float scale,
                     int rotation, int width, int height) override;
    bool HasDrawableProperty() const override;
    void ChangeInternalDirectory(const String* directory, const String* cacheFolderName) override;

private:
    friend class ObjectImageImpl;
    std::unique_ptr<ObjectImageImpl> m_impl;
};

}  // namespace Orvi
