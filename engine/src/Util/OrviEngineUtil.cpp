/*
 * Does the engine's rectangle and point arithmetic, its UTF-8 conversion and its folder work. The
 * conversions for the four record types are thin overloads over one template per formula, and each
 * formula reaches the fields through EachCoordinate, so a change to a formula belongs in the
 * template. The folder functions open a path once and then walk the tree through descriptors, each
 * recursive call closing the one it is given. AppendFolder extends a path and passes it on to
 * CreateDir.
 */
#include "Util/OrviEngineUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Util/EngineLog.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] EngineUtil: ", 0};

// A ratio the conversions may divide or multiply by.
bool UsableRatio(float ratio) {
    return ratio != 0 && std::isfinite(ratio);
}

// Zero or negative width or height counts as empty. A NaN edge makes its comparison false, so it
// does not by itself make a rectangle empty here; Overlap still refuses it, because each edge also
// takes part in one of its own comparisons.
template <class R>
bool Empty(const R* r) {
    return r->right <= r->left || r->bottom <= r->top;
}

template <class R>
bool Overlap(const R* a, const R* b) {
    return !Empty(a) && !Empty(b) && b->right > a->left && a->right > b->left &&
           b->bottom > a->top && a->bottom > b->top;
}

// Writes out even when nothing overlaps: 0..10 and 20..30 leave left = 20 and right = 10, and the
// result is false. out may be a or b, as each edge is computed only from the same edge of the two
// inputs.
template <class R>
bool Intersect(R* out, const R* a, const R* b) {
    out->left = std::max(a->left, b->left);
    out->top = std::max(a->top, b->top);
    out->right = std::min(a->right, b->right);
    out->bottom = std::min(a->bottom, b->bottom);
    return !Empty(out);
}

// Applies f to every coordinate of a record: x-coordinates with the x argument, y with the y.
template <class F>
void EachCoordinate(RectF* r, F f) {
    r->left = f(r->left, 0);
    r->right = f(r->right, 0);
    r->top = f(r->top, 1);
    r->bottom = f(r->bottom, 1);
}
// Each integer passes through float, which holds whole numbers exactly only up to 16777216, and
// the cast back drops the fraction: -7 divided by 2 gives -3.5 and is stored as -3.
template <class F>
void EachCoordinate(Rect* r, F f) {
    r->left = static_cast<int32_t>(f(static_cast<float>(r->left), 0));
    r->right = static_cast<int32_t>(f(static_cast<float>(r->right), 0));
    r->top = static_cast<int32_t>(f(static_cast<float>(r->top), 1));
    r->bottom = static_cast<int32_t>(f(static_cast<float>(r->bottom), 1));
}
template <class F>
void EachCoordinate(PointF* p, F f) {
    p->x = f(p->x, 0);
    p->y = f(p->y, 1);
}
template <class F>
void EachCoordinate(Point* p, F f) {
    p->x = static_cast<int32_t>(f(static_cast<float>(p->x), 0));
    p->y = static_cast<int32_t>(f(static_cast<float>(p->y), 1));
}

template <class T>
void Divide(T* record, float ratio) {
    if (!record || !UsableRatio(ratio)) return;
    EachCoordinate(record, [&](float v, int) { return v / ratio; });
}
template <class T>
void Multiply(T* record, float ratio) {
    if (!record || !UsableRatio(ratio)) return;
    EachCoordinate(record, [&](float v, int) { return v * ratio; });
}
// Takes no ratio, so unlike the scaling conversions it has only the null record to refuse.
template <class T>
void Move(T* record, float dx, float dy) {
    if (!record) return;
    EachCoordinate(record, [&](float v, int axis) { return v + (axis ? dy : dx); });
}
// The scaling comes before the pan, because the pan is in page units: a view x of 100 with ratio 2
// and panX 30 becomes 100 / 2 + 30 = 80.
template <class T>
void Absolute(T* record, float panX, float panY, float ratio) {
    if (!record || !UsableRatio(ratio)) return;
    EachCoordinate(record, [&](float v, int axis) { return v / ratio + (axis ? panY : panX); });
}
// Undoes Absolute by the reverse steps: a page x of 80 with panX 30 and ratio 2 becomes (80 - 30)
// * 2 = 100. The integer forms may not return to the same value, since each way truncates.
template <class T>
void Relative(T* record, float panX, float panY, float ratio) {
    if (!record || !UsableRatio(ratio)) return;
    EachCoordinate(record, [&](float v, int axis) { return (v - (axis ? panY : panX)) * ratio; });
}

// Removes what a folder holds, never following a symbolic link: entries are opened relative to
// the folder's descriptor with O_NOFOLLOW, so a link swapped in meanwhile is removed as a link.
// Takes ownership of dirFd. Returns false when an entry could not be removed.
bool RemoveEntries(int dirFd, bool recursive, bool removeSelf) {
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        // The stat did not follow links, so a link to a folder lands here and only the link is
        // removed.
        if (!S_ISDIR(st.st_mode)) {
            if (unlinkat(dirfd(dir), name, 0) != 0) ok = false;
            continue;
        }
        // A subfolder left alone is no failure here, but it makes a later rmdir of its parent
        // fail.
        if (!recursive) continue;
        const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // One failing entry does not stop the loop: the rest is still removed and only the result
        // turns false. A subfolder that could not be emptied is not tried for removal.
        if (sub < 0 || !RemoveEntries(sub, recursive, removeSelf)) {
            ok = false;
            continue;
        }
        // With recursive set but removeSelf not, the files go at every level while the tree of
        // empty folders stays.
        if (removeSelf && unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
    }
    closedir(dir);
    return ok;
}

// Bytes of the regular files below an open folder; takes ownership of dirFd.
int64_t SizeOfEntries(int dirFd, int depth) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return 0;
    }
    int64_t total = 0;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Adds the file's length, not the disk blocks it takes; a file with two hard links in the
        // tree counts twice. Entries that cannot be examined add nothing.
        if (S_ISREG(st.st_mode)) {
            total += static_cast<int64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode) && depth < 256) {
            // Each level keeps a descriptor and a stack frame until its subfolders are done, hence
            // the depth limit; folders below it are left out of the total.
            const int sub =
                openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) total += SizeOfEntries(sub, depth + 1);
        }
    }
    closedir(dir);
    return total;
}

}  // namespace

void JoinIntRect(Rect* dst, const Rect* src) {
    // An empty src must not take part: joining 0,0,0,0 to 50,50,60,60 would otherwise stretch the
    // result to the origin.
    if (!dst || !src || Empty(src)) return;
    if (Empty(dst)) {
        *dst = *src;
        return;
    }
    dst->left = std::min(dst->left, src->left);
    dst->top = std::min(dst->top, src->top);
    dst->right = std::max(dst->right, src->right);
    dst->bottom = std::max(dst->bottom, src->bottom);
}

bool IntersectRectF(RectF* out, const RectF* a, const RectF* b) {
    return Intersect(out, a, b);
}
bool IntersectRect(Rect* out, const Rect* a, const Rect* b) {
    return Intersect(out, a, b);
}
bool IsIntersectRectF(const RectF* a, const RectF* b) {
    return Overlap(a, b);
}
bool IsIntersectRect(const Rect* a, const Rect* b) {
    return Overlap(a, b);
}
bool IsEmptyRectF(const RectF* rect) {
    return Empty(rect);
}
bool IsEmptyRect(const Rect* rect) {
    return Empty(rect);
}

// The half-open edges give a point on a shared border to one rectangle only: x = 10 is outside
// 0..10 and inside 10..20. An empty rectangle contains nothing, as no x can meet both bounds.
bool ContainsPointF(const RectF* rect, float x, float y) {
    return rect->left <= x && x < rect->right && rect->top <= y && y < rect->bottom;
}

bool IsPointInsideRectF(const RectF* rect, float x, float y) {
    return !Empty(rect) && rect->left < x && x < rect->right && rect->top < y && y < rect->bottom;
}

// Compares edges only, so an empty inner passes too when its edges lie within outer.
bool ContainsRectF(const RectF* outer, const RectF* inner) {
    return inner->left >= outer->left && inner->right <= outer->right && inner->top >= outer->top &&
           inner->bottom <= outer->bottom;
}

// Scales before it offsets: an edge at 10 with scale 2 and offset 5 lands at 25. A negative scale
// swaps the order of the edges, which leaves the rectangle empty by the checks above.
void TransformRectF(RectF* rect, float offsetX, float offsetY, float scaleX, float scaleY) {
    rect->left = rect->left * scaleX + offsetX;
    rect->right = rect->right * scaleX + offsetX;
    rect->top = rect->top * scaleY + offsetY;
    rect->bottom = rect->bottom * scaleY + offsetY;
}

// Keeps the height apart from float rounding: 100..150 moved from 100 to 300 becomes 300..350.
void ShiftRectFVertical(RectF* rect, float from, float to) {
    if (!rect) return;
    rect->top = rect->top - from + to;
    rect->bottom = rect->bottom - from + to;
}

void DivideRect(RectF* rect, float ratio) {
    Divide(rect, ratio);
}
void DivideRect(Rect* rect, float ratio) {
    Divide(rect, ratio);
}
void DividePoint(PointF* point, float ratio) {
    Divide(point, ratio);
}
void DividePoint(Point* point, float ratio) {
    Divide(point, ratio);
}
void MultiplyRect(RectF* rect, float ratio) {
    Multiply(rect, ratio);
}
void MultiplyRect(Rect* rect, float ratio) {
    Multiply(rect, ratio);
}
void MultiplyPoint(PointF* point, float ratio) {
    Multiply(point, ratio);
}
void MultiplyPoint(Point* point, float ratio) {
    Multiply(point, ratio);
}
void MoveRect(RectF* rect, float dx, float dy) {
    Move(rect, dx, dy);
}
void MoveRect(Rect* rect, float dx, float dy) {
    Move(rect, dx, dy);
}
void MovePoint(PointF* point, float dx, float dy) {
    Move(point, dx, dy);
}
void MovePoint(Point* point, float dx, float dy) {
    Move(point, dx, dy);
}
void MoveBackRect(RectF* rect, float dx, float dy) {
    Move(rect, -dx, -dy);
}
void MoveBackRect(Rect* rect, float dx, float dy) {
    Move(rect, -dx, -dy);
}
void MoveBackPoint(PointF* point, float dx, float dy) {
    Move(point, -dx, -dy);
}
void MoveBackPoint(Point* point, float dx, float dy) {
    Move(point, -dx, -dy);
}
void AbsoluteRect(RectF* rect, float panX, float panY, float ratio) {
    Absolute(rect, panX, panY, ratio);
}
void AbsoluteRect(Rect* rect, float panX, float panY, float ratio) {
    Absolute(rect, panX, panY, ratio);
}
void AbsolutePoint(PointF* point, float panX, float panY, float ratio) {
    Absolute(point, panX, panY, ratio);
}
void AbsolutePoint(Point* point, float panX, float panY, float ratio) {
    Absolute(point, panX, panY, ratio);
}
void RelativeRect(RectF* rect, float panX, float panY, float ratio) {
    Relative(rect, panX, panY, ratio);
}
void RelativeRect(Rect* rect, float panX, float panY, float ratio) {
    Relative(rect, panX, panY, ratio);
}
void RelativePoint(PointF* point, float panX, float panY, float ratio) {
    Relative(point, panX, panY, ratio);
}
void RelativePoint(Point* point, float panX, float panY, float ratio) {
    Relative(point, panX, panY, ratio);
}

void StringToUTF8(const String* text, char** out) {
    if (!text || !out) return;
    *out = nullptr;
    std::string utf8;
    if (const uint32_t code = ToUtf8(text, utf8)) {
        ORVI_FAIL(kFail, code);
        return;
    }
    // The extra byte takes the terminating zero, which the copy below brings along from c_str().
    char* copy = new (std::nothrow) char[utf8.size() + 1];
    if (!copy) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return;
    }
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    *out = copy;
}

// The conversion's error code is dropped, so a caller that must know of a failure needs
// StringToUTF8 instead.
std::string Utf8Of(const String* text) {
    std::string out;
    if (text) ToUtf8(text, out);
    return out;
}

}  // namespace Orvi

using Orvi::PointF;
using Orvi::RectF;

extern "C" {

void SetRect(RectF* rect, float left, float top, float right, float bottom) {
    rect->left = left;
    rect->top = top;
    rect->right = right;
    rect->bottom = bottom;
}

void SetEmpty(RectF* rect) {
    SetRect(rect, 0, 0, 0, 0);
}

void Offset(RectF* rect, float dx, float dy) {
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

// A negative d shrinks the rectangle and may turn it inside out: 0..4 with d = -3 becomes 3..1.
void IncreaseRect(RectF* rect, float d) {
    rect->left -= d;
    rect->top -= d;
    rect->right += d;
    rect->bottom += d;
}

// Rounds outward, so the result covers the old rectangle: 1.2..3.1 becomes 1..4, and an edge at
// -0.5 on the left becomes -1.
void ExtendRectF(RectF* rect) {
    rect->left = std::floor(rect->left);
    rect->top = std::floor(rect->top);
    rect->right = std::ceil(rect->right);
    rect->bottom = std::ceil(rect->bottom);
}

// Grows the rectangle to reach the point and tells whether it now has both width and height. From
// 5,5,5,5 the point (8, 5) moves right to 8 but returns false, as the height is still 0; (8, 9)
// then returns true. The else branches rely on left <= right and top <= bottom beforehand.
bool MakeRect(RectF* rect, const PointF* point) {
    if (point->x < rect->left)
        rect->left = point->x;
    else if (point->x > rect->right)
        rect->right = point->x;
    if (point->y < rect->top)
        rect->top = point->y;
    else if (point->y > rect->bottom)
        rect->bottom = point->y;
    return rect->left != rect->right && rect->top != rect->bottom;
}

void JoinRect(RectF* dst, const RectF* src) {
    if (!dst || !src || Orvi::IsEmptyRectF(src)) return;
    if (Orvi::IsEmptyRectF(dst)) {
        *dst = *src;
        return;
    }
    dst->left = std::min(dst->left, src->left);
    dst->top = std::min(dst->top, src->top);
    dst->right = std::max(dst->right, src->right);
    dst->bottom = std::max(dst->bottom, src->bottom);
}

void printRectF(const RectF* rect, const char* label) {
    if (!rect) return;
    const double l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    if (label)
        ENGINE_LOG("%s (%f, %f) (%f, %f) w = %f, h = %f", label, l, t, r, b, r - l, b - t);
    else
        ENGINE_LOG("(%f, %f) (%f, %f) w = %f, h = %f", l, t, r, b, r - l, b - t);
}

bool CreateDir(const Orvi::String* path) {
    using namespace Orvi;
    std::string utf8;
    if (const uint32_t code = ToUtf8(path, utf8)) return ORVI_FAIL(kFail, code);
    struct stat st;
    if (stat(utf8.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "not a folder: %s", utf8.c_str());
        ENGINE_LOG("Directory for this page exists.. use the existing directory...");
        return true;
    }
    ENGINE_LOG("Directory for this page doesn't exists.. create one...");
    // Makes only the last level, so the parent must exist. EEXIST goes on to the check below,
    // which tells a folder from a file of that name.
    if (mkdir(utf8.c_str(), 0777) != 0 && errno != EEXIST)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "Failed to mkdir errno=%d", errno);
    // Another thread may have made it meanwhile; what counts is a folder being there now.
    if (stat(utf8.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "not a folder: %s", utf8.c_str());
    return true;
}

// Returns 0 when everything asked for was removed and -1 otherwise, possibly with part of the
// content already gone. O_NOFOLLOW refuses a path whose last component is a link.
int RemoveDir(const char* path, bool recursive, bool removeSelf) {
    if (!path || !*path) return -1;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = Orvi::RemoveEntries(fd, recursive, removeSelf);
    // The entries must be gone first, because rmdir removes empty folders only; with removeSelf
    // but not recursive, a folder that has subfolders therefore gives -1.
    if (removeSelf && rmdir(path) != 0) ok = false;
    return ok ? 0 : -1;
}

// A folder that cannot be opened gives 0, the same as an empty one. A link given as the path
// itself is followed, while links inside the tree are not.
int64_t GetDirSize(const char* path) {
    if (!path || !*path) return 0;
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    return Orvi::SizeOfEntries(fd, 0);
}

// Milliseconds of a clock that never steps back, cut to 32 bits: the value turns negative after
// about 24.8 days and repeats after about 49.7. It suits differences between two readings, not
// dates.
int GetTimeStamp() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<int>(static_cast<uint32_t>(ms));
}

}  // extern "C"

namespace Orvi {

// part and more are both appended before the one CreateDir call, so only the final folder is made.
// path keeps the appended text when making the folder fails.
bool AppendFolder(String* path, const char* part, const String* more) {
    if (!path->Append(part)) return false;
    if (more && !path->Append(more)) return false;
    return CreateDir(path);
}

}  // namespace Orvi
