/*
 * Starts cropping the first selected object if it is an image. It works out where the whole
 * picture would lie if the present crop were lifted, makes the object show all of it there, and
 * gives the manager a frame to start from: the part visible until now, or the middle of the
 * picture when there was no usable crop. The checks come before the first change, so a false
 * return leaves the object's crop and rectangle as they were.
 */
#include "Object/ObjectImageCrop.h"

#include <climits>
#include <cmath>

#include "ObjectManager/ObjectManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "orvi/Bitmap.h"
#include "orvi/Log.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"

namespace ObjectImageCrop {

namespace {

bool finite(const Orvi::RectF& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
           std::isfinite(r.bottom);
}

// A value the int turn takes as it is (truncated toward zero).
bool wholeUnit(double v) {
    // Converting a double outside the int range is undefined, so callers test with this before
    // their casts. The bounds themselves are refused as well.
    return std::isfinite(v) && v > static_cast<double>(INT_MIN) && v < static_cast<double>(INT_MAX);
}

}  // namespace

// Keeps the centre and halves both sides: (0, 0, 100, 40) gives (25, 10, 75, 30).
Orvi::RectF middleHalf(Orvi::RectF r) {
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    const float qw = (r.right - r.left) * 0.25f, qh = (r.bottom - r.top) * 0.25f;
    return {cx - qw, cy - qh, cx + qw, cy + qh};
}

// Extends the scale of the visible part to the full picture. If pixels 50 to 150 of a picture 200
// wide are shown from x = 100 to 200, the whole runs from x0 = (50 * 200 - 150 * 100) / (50 - 150)
// = 50 to x1 = 50 + 200 * 100 / 100 = 250.
std::optional<Orvi::RectF> wholePictureRect(Orvi::RectF rect, Orvi::Rect crop, int pictureWidth,
                                            int pictureHeight, float degrees) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || !finite(rect) || !std::isfinite(degrees))
        return std::nullopt;
    // Besides keeping the crop inside the picture, this makes its width and height non-zero for
    // the divisions below.
    if (crop.left < 0 || crop.top < 0 || crop.left >= crop.right || crop.top >= crop.bottom ||
        crop.right > pictureWidth || crop.bottom > pictureHeight)
        return std::nullopt;
    const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const double cl = crop.left, ct = crop.top, cr = crop.right, cb = crop.bottom;
    // The picture's left edge is where the line through (cl, l) and (cr, r) meets pixel 0.
    const double x0 = (cl * r - cr * l) / (cl - cr);
    const double y0 = (ct * b - cb * t) / (ct - cb);
    const double x1 = x0 + pictureWidth * (r - l) / (cr - cl);
    const double y1 = y0 + pictureHeight * (b - t) / (cb - ct);
    if (!wholeUnit(x0) || !wholeUnit(y0) || !wholeUnit(x1) || !wholeUnit(y1)) return std::nullopt;
    const float cx = static_cast<float>(l + (r - l) * 0.5);
    const float cy = static_cast<float>(t + (b - t) * 0.5);
    // The object turns about its own centre, and the whole picture's centre can differ from the
    // visible part's. So two opposite corners are turned about the old centre, and then back about
    // the midpoint between them. For example, at 180 degrees a whole of (100, 0, 300, 100) around
    // a visible centre of (150, 50) ends as (0, 0, 200, 100), which looks the same once turned
    // about its new centre.
    const Orvi::PointF u =
        ObjectUtil::getRotatePoint(static_cast<int>(x0), static_cast<int>(y0), cx, cy, degrees);
    const Orvi::PointF v =
        ObjectUtil::getRotatePoint(static_cast<int>(x1), static_cast<int>(y1), cx, cy, degrees);
    const float mx = u.x + (v.x - u.x) / 2, my = u.y + (v.y - u.y) / 2;
    // The turned corners can leave the int range even if the unturned ones were inside it, so they
    // are tested again before the next casts.
    if (!wholeUnit(u.x) || !wholeUnit(u.y) || !wholeUnit(v.x) || !wholeUnit(v.y))
        return std::nullopt;
    const Orvi::PointF a = ObjectUtil::getRotatePoint(static_cast<int>(u.x), static_cast<int>(u.y),
                                                      mx, my, -static_cast<double>(degrees));
    const Orvi::PointF c = ObjectUtil::getRotatePoint(static_cast<int>(v.x), static_cast<int>(v.y),
                                                      mx, my, -static_cast<double>(degrees));
    const Orvi::RectF whole{a.x, a.y, c.x, c.y};
    if (!finite(whole)) return std::nullopt;
    return whole;
}

std::optional<Orvi::Rect> usableCrop(Orvi::ObjectImage* image) {
    if (!image) return std::nullopt;
    const Orvi::Rect crop = image->GetCropRect();
    // Four zeros mean no crop; cropImage writes the same value to lift one.
    if (crop.left == 0 && crop.top == 0 && crop.right == 0 && crop.bottom == 0) return std::nullopt;
    const Orvi::Bitmap* picture = image->GetImage();
    if (!picture) return std::nullopt;
    const int width = picture->GetWidth(), height = picture->GetHeight();
    // Pairs with the successful GetImage above. The size is copied first, and the picture pointer
    // isn't used after this.
    image->ReleaseImage();
    if (crop.left < 0 || crop.top < 0 || crop.left >= crop.right || crop.top >= crop.bottom ||
        crop.right > width || crop.bottom > height)
        return std::nullopt;
    return crop;
}

bool cropImage(ControlCore::ObjectManager* objects) {
    ORVI_LOG(1, "[APP] ", "cropImage()");
    Orvi::ObjectBase* current = objects ? objects->getFirstOfCurrentObject() : nullptr;
    // The type test is what makes the static_cast below valid.
    if (!current || current->GetType() != Orvi::ObjectBase::TYPE_IMAGE) return false;
    auto* image = static_cast<Orvi::ObjectImage*>(current);
    const Orvi::RectF rect = image->GetRect();
    const float degrees = image->GetRotation();
    if (!finite(rect) || !std::isfinite(degrees)) return false;

    // Without a picture there is nothing to crop.
    int width = 0, height = 0;
    if (const Orvi::Bitmap* picture = image->GetImage()) {
        width = picture->GetWidth();
        height = picture->GetHeight();
        image->ReleaseImage();
    }
    if (width <= 0 || height <= 0) return false;

    // A crop the picture cannot show counts as none: the whole picture.
    const std::optional<Orvi::Rect> crop = usableCrop(image);
    Orvi::RectF whole = rect;
    if (crop) {
        const std::optional<Orvi::RectF> found =
            wholePictureRect(rect, *crop, width, height, degrees);
        // Leaves before anything has been changed.
        if (!found) return false;
        whole = *found;
        // The frame starts on the part visible so far, while the object itself grows to the whole
        // picture.
        objects->setCropRect(&rect);
    } else {
        // Without a crop the object's rectangle already holds the whole picture, so it stays and
        // only the frame is made smaller.
        const Orvi::RectF frame = middleHalf(rect);
        objects->setCropRect(&frame);
        objects->setCropStateFirst(true);
    }
    // The crop and the rectangle change together: lifting the crop alone would squeeze the whole
    // picture into the visible part's rectangle.
    image->SetCropRect(Orvi::Rect{0, 0, 0, 0});
    image->SetRect(whole, false);
    // The manager's panel, note and menu calls follow once the object has its new crop and
    // rectangle.
    objects->fitPanel();
    objects->setCropObject(image);
    objects->closePanel();
    objects->updateNote();
    objects->showCropMenu();
    return true;
}

}  // namespace ObjectImageCrop
