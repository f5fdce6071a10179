/*
 * Provides the object layer's Qt-side helpers: bitmap files, canvas coordinate conversion, shape
 * pictures, pen size limits and voice tag widths. A shape's picture starts from the path in the
 * object's extra data; the file it names is read as text, a VectorixIF made for the call turns
 * that text into pixels, and the pixels become the object's image. Line shapes take another path,
 * because their geometry is the four stored end coordinates and not the rectangle, so moving or
 * resizing one means rewriting those ends. The coordinate helpers read pan, frame start and zoom
 * from the note once and pass them on as a value. Nothing is kept here between calls.
 */
#include "ObjectUtilQt/ObjectUtilQt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFont>
#include <QFontMetricsF>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "AppPaths/AppPaths.h"
#include "CanvasHelper/CanvasHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectTraceQt.h"
#include "StringConversions/StringConversions.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/OrviPenManager.h"
#include "orvi/String.h"

namespace ObjectUtil {

namespace {

// A key of an object's run-time data, made for the call.
class RuntimeKey {
public:
    explicit RuntimeKey(const char* text) { m_key.Construct(text); }
    // The pointer is good only while the RuntimeKey lives, so callers keep the key in a named
    // local until the data call has returned.
    const Orvi::String* get() const { return &m_key; }

private:
    Orvi::String m_key;
};

const Orvi::String* configKey(ObjectConfigSpec::Key key) {
    return ObjectConfigSpec::string(key);
}

// Null and objects of other types both come back as null, so callers need a single test before
// they touch the picture.
Orvi::ObjectImage* asImage(Orvi::ObjectBase* object) {
    return object && object->GetType() == Orvi::ObjectBase::TYPE_IMAGE
               ? static_cast<Orvi::ObjectImage*>(object)
               : nullptr;
}

int runtimeInt(const Orvi::ObjectBase* object, const char* key) {
    const RuntimeKey k(key);
    return object->GetOorDataInt(k.get());
}

// The value is a double so that a sum of a stored int and an offset cannot overflow int on the
// way; toStoredInt() makes the int that is stored.
void setRuntimeInt(Orvi::ObjectBase* object, const char* key, double value) {
    const RuntimeKey k(key);
    object->SetOorDataInt(k.get(), toStoredInt(value));
}

// The engine's last picture becomes the object's picture; nothing when there is none or it
// does not have the layout of the SDK's bitmaps.
void setImageFromEngine(Orvi::ObjectImage* image, VectorixIF& engine) {
    const VMLBitmap* picture = engine.getBitmap();
    if (!picture || !picture->pixels || picture->width <= 0 || picture->height <= 0 ||
        picture->bytesPerPixel != 4)
        return;
    // The row size is worked out in 64 bits because the factory takes an int: a width of 536870912
    // at 4 bytes a pixel gives 2147483648, one more than an int holds, and is turned away below.
    const int64_t rowBytes = int64_t{picture->width} * picture->bytesPerPixel;
    if (rowBytes > INT32_MAX) return;
    Orvi::Bitmap* bitmap = Orvi::BitmapFactory::CreateBitmap(
        picture->pixels, picture->width, picture->height, static_cast<int>(rowBytes),
        Orvi::Bitmap::FORMAT_ARGB32, true);
    if (!bitmap) return;
    image->SetImage(bitmap);
    // The bitmap made here is destroyed here, whatever SetImage() did with it.
    Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// The object's size as the engine draws it; false when a side is not finite or too large.
bool drawnSize(const Orvi::ObjectBase* object, float& width, float& height) {
    const Orvi::RectF rect = object->GetRect();
    // A rectangle whose right is less than its left still gives a positive width: 120 to 20 is
    // 100. The mirroring itself is lost here and has to reach the engine separately, as a flip
    // state.
    width = std::fabs(rect.right - rect.left);
    height = std::fabs(rect.bottom - rect.top);
    // Infinite and NaN sides come from bad rectangles and are refused before the engine sizes a
    // picture from them. A side of 0 passes.
    return std::isfinite(width) && std::isfinite(height) && width <= kMaxShapeSide &&
           height <= kMaxShapeSide;
}

// Draws the line of the object's stored ends; false when its picture would be too large.
bool drawLine(const Orvi::ObjectBase* object, VectorixIF& engine) {
    const int x1 = runtimeInt(object, "startX"), y1 = runtimeInt(object, "startY");
    const int x2 = runtimeInt(object, "endX"), y2 = runtimeInt(object, "endY");
    const int64_t margins = 2 * int64_t{VectorixIF::getDefaultLinePathMargin()};
    // One operand is widened before the subtraction, since ends near opposite limits of int would
    // overflow it. The margin counts twice, once for either end of the line, so the limit applies
    // to the whole picture and not just to the span between the ends.
    if (std::llabs(int64_t{x2} - x1) + margins > kMaxShapeSide ||
        std::llabs(int64_t{y2} - y1) + margins > kMaxShapeSide)
        return false;
    engine.makeLineBitmap(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                          static_cast<float>(y2));
    return true;
}

// A colour of the object's run-time data, or the default text when it has none.
int runtimeColor(const Orvi::ObjectBase* object, const char* key,
                 ObjectConfigSpec::Key defaultText) {
    const RuntimeKey k(key);
    const Orvi::String* text = object->GetOorDataString(k.get());
    // Only a missing text is replaced by the default; a text that is present but empty is
    // converted as it stands.
    return colorFromString(text ? text : configKey(defaultText));
}

}  // namespace

// ---- Bitmaps

Orvi::Bitmap* loadBitmap(const QString& path) {
    Orvi::String text;
    // A path that cannot be converted gives null, as a failed load may, so callers test the result
    // once.
    if (!cstringToString(path, &text)) return nullptr;
    return Orvi::BitmapFactory::CreateBitmap(&text);
}

Orvi::Bitmap* loadBitmapScaled(const QString& path, int width, int height) {
    Orvi::String text;
    if (!cstringToString(path, &text)) return nullptr;
    return Orvi::BitmapFactory::CreateBitmap(&text, width, height);
}

bool saveBitmap(const Orvi::Bitmap* bitmap, const QString& path, int quality) {
    Orvi::String text;
    if (!bitmap || !cstringToString(path, &text)) return false;
    return Orvi::BitmapFactory::SaveBitmap(bitmap, &text, quality);
}

void destroyBitmap(const Orvi::Bitmap* bitmap) {
    // Null is accepted, so the result of a failed load can be passed on without a test.
    if (bitmap) Orvi::BitmapFactory::DestroyBitmap(bitmap);
}

// ---- Conversions

CanvasGeometry getCanvasGeometry(ControlCore::NoteHelper* note) {
    // Without a note or a canvas the conversions run on a value-initialised CanvasGeometry instead
    // of failing.
    if (!note) return {};
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    if (!canvas) return {};
    return {canvas->getPan(), canvas->getFrameStartPosition(), canvas->getZoomRatio()};
}

Orvi::RectF convertAbsolute(Orvi::RectF rect, bool skipFrameStart, ControlCore::NoteHelper* note) {
    return convertAbsolute(rect, skipFrameStart, getCanvasGeometry(note));
}

Orvi::RectF convertAbsolute(Orvi::RectF rect, ControlCore::NoteHelper* note) {
    // Overloads without the flag skip the frame start; callers that want it included have to use
    // the ones that take skipFrameStart.
    return convertAbsolute(rect, true, getCanvasGeometry(note));
}

Orvi::PointF convertAbsolutePoint(Orvi::PointF point, bool skipFrameStart,
                                  ControlCore::NoteHelper* note) {
    return convertAbsolutePoint(point, skipFrameStart, getCanvasGeometry(note));
}

Orvi::PointF convertAbsolute(Orvi::PointF point, ControlCore::NoteHelper* note) {
    return convertAbsolutePoint(point, true, getCanvasGeometry(note));
}

Orvi::RectF convertRelative(Orvi::RectF rect, ControlCore::NoteHelper* note) {
    return convertRelative(rect, getCanvasGeometry(note));
}

Orvi::PointF convertRelativePoint(Orvi::PointF point, bool skipFrameStart,
                                  ControlCore::NoteHelper* note) {
    return convertRelativePoint(point, skipFrameStart, getCanvasGeometry(note));
}

// ---- Page scale

float getPageWidthRatio(ControlCore::NoteHelper* note) {
    OBJECT_TRACE("getPageWidthRatio()");
    if (!note || !note->getCanvasHelper()) return 0;
    const int width = note->getCanvasHelper()->getWidth();
    // A canvas 1080 wide gives 3. The result is 0 when there is no note, no canvas or no positive
    // width, so a caller must test it before dividing by it.
    return width > 0 ? static_cast<float>(width) / 360.0f : 0;
}

float getPageRatio(ControlCore::NoteHelper* note) {
    // With no note the ratio is 1, which leaves a multiplied value unchanged, unlike the 0 of
    // getPageWidthRatio().
    if (!note) return 1.0f;
    return getPageRatio(note->getNoteDocHelper(), note->getCurrentPageDoc());
}

float scaleByDensity(float value, ControlCore::NoteHelper* note) {
    return scaleByDensity(value, note ? note->getNoteDocHelper() : nullptr);
}

// ---- Shapes

std::string getShapeFolder() {
    return getProgramFolder() + "/Asset/res/shape";
}

std::optional<std::string> loadResourceString(const Orvi::String* path) {
    // The path comes from the object's data, so only the file name that shapeFileName() accepts is
    // used, and it is joined to the shape folder whatever folder the path named.
    const std::optional<std::string> name = shapeFileName(path);
    if (!name) {
        OBJECT_TRACE("loadResourceString() : not a shape file name");
        return std::nullopt;
    }
    const std::string file = getShapeFolder() + "/" + *name;
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, and O_NONBLOCK keeps it
    // from waiting for a writer when the name is a FIFO. O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        OBJECT_TRACE("loadResourceString() : cannot open the shape file (errno %d)", errno);
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat info {};
    // The type and size are asked of the open descriptor and not of the path, so they describe the
    // very file that is read even if the name is replaced in between. The size limit is checked
    // before the buffer is allocated.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxShapeFileSize) {
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        bool failed = false;
        // One read() may return fewer bytes than asked, so the loop goes on until the size from
        // fstat() is reached. An interrupted call is repeated; an end of file before that size
        // means the file shrank, and the result is then nullopt and not a partial text. An empty
        // file skips the loop and gives an empty string.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
        if (!failed) text = std::move(bytes);
    } else {
        OBJECT_TRACE("loadResourceString() : not a shape file of at most %ld bytes",
                     kMaxShapeFileSize);
    }
    ::close(fd);
    return text;
}

// Tells the engine whether the shape is a line and which ends carry arrows. Line files other than
// the two arrow files set no arrow flag, and flags already set are not cleared here, so it suits
// an engine made for one shape.
bool setLineObject(VectorixIF* engine, const Orvi::String* path) {
    if (!engine) return false;
    const std::optional<std::string> name = shapeFileName(path);
    if (!name || !getIsLineShapeObject(path)) {
        engine->setIsLineObject(false);
        return false;
    }
    engine->setIsLineObject(true);
    if (*name == kLineShapeEndArrowFile) {
        engine->setIsArrowEd(true);
    } else if (*name == kLineShapeBothArrowsFile) {
        engine->setIsArrowSt(true);
        engine->setIsArrowEd(true);
    }
    return true;
}

void setMakeShapeMetaInfo(Orvi::ObjectBase* object, VectorixIF* engine, float strokeWeight,
                          int strokeColor, int fillColor) {
    OBJECT_TRACE("setMakeShapeMetaInfo() strokeWeight=%f", strokeWeight);
    if (!object || !engine) return;
    // The shape's file path is stored in the extra data under the CURRENT_PAGE key.
    const Orvi::String* path =
        object->GetExtraDataString(configKey(ObjectConfigSpec::CURRENT_PAGE));
    if (!path) return;
    const std::optional<std::string> text = loadResourceString(path);
    // This and the earlier returns leave the engine without vector data and report nothing, which
    // is why callers ask getIsValidEngine() again afterwards.
    if (!text) return;
    engine->makeVectorData(text->c_str());
    engine->setStrokeSize(strokeWeight);
    engine->setStrokeColorInt(strokeColor);
    engine->setFillColorInt(fillColor);
    if (!setLineObject(engine, path)) engine->setIsLineObject(false);
}

int colorFromString(const Orvi::String* text) {
    // A missing text gives 0, the same value a text of zeros would give.
    if (!text) return 0;
    return VectorixIF::strToHex(stringToStdString(text).c_str());
}

// Redraws a shape with the given stroke and colours instead of those in its run-time data. The
// note is used for the trace only. The picture is made with flip value 0.
void updateShapeBitmap(Orvi::ObjectBase* object, float strokeWeight, int strokeColor, int fillColor,
                       ControlCore::NoteHelper* note) {
    OBJECT_TRACE("updateShapeBitmap() object=%p note=%p", static_cast<void*>(object),
                 static_cast<void*>(note));
    Orvi::ObjectImage* image = asImage(object);
    if (!image) return;
    VectorixIF engine;
    if (!engine.getIsValidEngine())
        setMakeShapeMetaInfo(object, &engine, strokeWeight, strokeColor, fillColor);
    // Still invalid here means the object names no usable shape file; the picture it has is then
    // kept.
    if (!engine.getIsValidEngine()) return;
    if (engine.getIsLineObject()) {
        if (!drawLine(object, engine)) return;
    } else {
        float width = 0, height = 0;
        if (!drawnSize(object, width, height)) return;
        engine.makeBitmap(width, height, 0);
    }
    setImageFromEngine(image, engine);
}

// Brings a shape up to date after its rectangle changed. A line only has its stored ends moved,
// while other shapes are drawn anew at the new size. False is returned for a null object only; an
// object that is no image, or a shape that cannot be drawn, gives true and stays as it is.
bool refreshShapeObject(Orvi::ObjectBase* object, float previousLeft, float previousTop) {
    OBJECT_TRACE("refreshShapeObject() object=%p (%f, %f)", static_cast<void*>(object),
                 previousLeft, previousTop);
    if (!object) return false;
    Orvi::ObjectImage* image = asImage(object);
    if (!image) return true;
    VectorixIF engine;
    const int strokeColor =
        runtimeColor(object, "strokeColor", ObjectConfigSpec::DEFAULT_STROKE_COLOR);
    const int fillColor = runtimeColor(object, "fillColor", ObjectConfigSpec::DEFAULT_FILL_COLOR);
    // A whole number of page units.
    const float strokeWeight = static_cast<float>(runtimeInt(object, "strokeWeight") / 1000);
    if (!engine.getIsValidEngine())
        setMakeShapeMetaInfo(object, &engine, strokeWeight, strokeColor, fillColor);
    if (!engine.getIsValidEngine()) return true;
    if (engine.getIsLineObject()) {
        const Orvi::RectF rect = object->GetRect();
        // Both ends move by the shift of the top left corner, so length and direction stay. With a
        // previous left of 10 and a left of 35 now, a startX of 40 becomes 65. A change of size
        // alone moves nothing here; fitLineEndsToRect() handles that.
        const double dx = double{rect.left} - previousLeft;
        const double dy = double{rect.top} - previousTop;
        setRuntimeInt(object, "startX", runtimeInt(object, "startX") + dx);
        setRuntimeInt(object, "endX", runtimeInt(object, "endX") + dx);
        setRuntimeInt(object, "startY", runtimeInt(object, "startY") + dy);
        setRuntimeInt(object, "endY", runtimeInt(object, "endY") + dy);
        return true;
    }
    float width = 0, height = 0;
    if (!drawnSize(object, width, height)) return true;
    // The flip state is read from the extra data, not from the run-time data that holds the
    // colours and the weight.
    const RuntimeKey flipKey("flipState");
    engine.makeBitmap(width, height, object->GetExtraDataInt(flipKey.get()));
    setImageFromEngine(image, engine);
    return true;
}

bool updateShapeAfterTransform(Orvi::ObjectBase* shape, Orvi::RectF before) {
    OBJECT_TRACE("updateShapeAfterTransform() shape=%p", static_cast<void*>(shape));
    // The rectangle already holds the result of the transform, so the caller has to keep a copy
    // from before it; only its left and top are used.
    return refreshShapeObject(shape, before.left, before.top);
}

// Places the stored ends of a line where its picture shows them once stretched over the rectangle.
// The picture has a margin around the line, so the ends lie inside the rectangle by that margin
// times the stretch.
void fitLineEndsToRect(Orvi::ObjectBase* object) {
    OBJECT_TRACE("fitLineEndsToRect() object=%p", static_cast<void*>(object));
    Orvi::ObjectImage* image = asImage(object);
    if (!image || !getIsLineShapeObject(
                      object->GetExtraDataString(configKey(ObjectConfigSpec::CURRENT_PAGE))))
        return;
    const Orvi::Bitmap* picture = image->GetImage();
    if (!picture) return;
    // The picture is used only between GetImage() and ReleaseImage(), so its sizes are copied
    // first and the tests on them come after the release, which then happens on all of those
    // paths.
    const int pictureWidth = picture->GetWidth(), pictureHeight = picture->GetHeight();
    image->ReleaseImage();
    if (pictureWidth <= 0 || pictureHeight <= 0) return;
    const Orvi::RectF rect = object->GetRect();
    // The stretch is separate for the two axes. A picture 200 wide over a rectangle from 0 to 100
    // gives 0.5, and with a margin of, say, 10 the ends land at 5 and 95.
    const double sx = (double{rect.right} - rect.left) / pictureWidth;
    const double sy = (double{rect.bottom} - rect.top) / pictureHeight;
    const double margin = VectorixIF::getDefaultLinePathMargin();
    // The directions must be read before the first write below, because the writes replace the
    // values they compare. They keep a line drawn from right to left running that way; equal ends
    // count as forward.
    const bool forwardX = runtimeInt(object, "startX") <= runtimeInt(object, "endX");
    const bool forwardY = runtimeInt(object, "startY") <= runtimeInt(object, "endY");
    const double nearX = rect.left + margin * sx, farX = rect.right - margin * sx;
    const double nearY = rect.top + margin * sy, farY = rect.bottom - margin * sy;
    setRuntimeInt(object, "startX", forwardX ? nearX : farX);
    setRuntimeInt(object, "endX", forwardX ? farX : nearX);
    setRuntimeInt(object, "startY", forwardY ? nearY : farY);
    setRuntimeInt(object, "endY", forwardY ? farY : nearY);
}

// ---- Pens

QString getPenShortName(const QString& penName) {
    const qsizetype dot = penName.lastIndexOf(u'.');
    // "a.b.Brush" gives "Brush", and a name without a dot is returned whole. A name ending in a
    // dot gives an empty string, which askPen() answers with -1.
    return dot < 0 ? penName : penName.mid(dot + 1);
}

QString getPenShortName(const Orvi::String* penName) {
    return getPenShortName(stringToCString(penName));
}

namespace {

// The pen of that name on a pen manager made for the call, and what is asked of it; -1 when
// there is none.
template <typename Ask>
float askPen(void* window, const Orvi::String* penName, Ask ask) {
    const QString shortName = getPenShortName(penName);
    if (shortName.isEmpty() || !window) return -1;
    Orvi::String className;
    if (!cstringToString(shortName, &className)) return -1;
    Orvi::OrviPenManager manager;
    if (!manager.Construct(window)) return -1;
    Orvi::OrviPen* pen = manager.CreatePen(&className);
    if (!pen) return -1;
    // The value is fetched before the pen is destroyed, and the pen goes back to the manager that
    // created it while that manager still exists. A pen without a pen object is not asked.
    const float value = pen->GetPenObject() ? ask(*pen) : -1;
    manager.DestroyPen(pen);
    return value;
}

}  // namespace

float getPenMaxSize(void* window, const Orvi::String* penName) {
    OBJECT_TRACE("getPenMaxSize()");
    return askPen(window, penName, [](Orvi::OrviPen& pen) { return pen.GetMaxSettingValue(); });
}

float getPenMinSize(void* window, const Orvi::String* penName) {
    OBJECT_TRACE("getPenMinSize()");
    return askPen(window, penName, [](Orvi::OrviPen& pen) { return pen.GetMinSettingValue(); });
}

// ---- Voice tags

int getVoiceTagLabelWidth(const QString& tagName, const QString& family) {
    QFont font(family);
    // The size is set in pixels, not points, so the measured width does not depend on the screen's
    // resolution setting.
    font.setPixelSize(kVoiceTagFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    const QFontMetricsF metrics(font);
    // The padding is added before the conversion, so the fraction of the text's width is dealt
    // with once, on the sum.
    return toStoredInt(metrics.horizontalAdvance(tagName) + kVoiceTagLabelPadding);
}

int getVoiceTagLabelWidth(const Orvi::String* tagName, ControlCore::NoteHelper* note) {
    OBJECT_TRACE("getVoiceTagLabelWidth() note=%p", static_cast<void*>(note));
    return getVoiceTagLabelWidth(stringToCString(tagName));
}

}  // namespace ObjectUtil
