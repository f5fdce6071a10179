// The library's entry point, its working record and its allocation helpers.

#include "IeEffects/iel.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

#include "IeEffects/IelImageView.h"

namespace {

// The library's diagnostic hook: refusals name the effect, the line and what was wrong; nothing
// is printed or kept.
void IelLog(const char* /*effect*/, int /*line*/, const char* /*format*/, ...) {}

// No single allocation of the library is larger than this (1.5 GiB; the largest image of four
// bytes a pixel is 1 GiB).
constexpr size_t kMaxAllocation = (size_t(3) << 29);

// Storage comes from raw ::operator new, so it must go back through ::operator delete;
// unique_ptr's default deleter would use a delete expression instead.
struct FreeBuffer {
    void operator()(uint8_t* p) const { ::operator delete(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

// A request for zero bytes is raised to one, and the nothrow form answers null instead of
// throwing, so a null Buffer means only that memory ran out. The bytes are not initialised.
Buffer Allocate(size_t bytes) {
    return Buffer(static_cast<uint8_t*>(::operator new(bytes ? bytes : 1, std::nothrow)));
}

using iel::ByteImage;

// Copies four bytes out because the untyped pointer carries no promise of int32_t alignment. There
// is no null test here: IEL_Apply_Effect has already refused a null parameter for each type that
// ReadsParameter names.
int32_t ReadInt(const void* parameter) {
    int32_t value;
    std::memcpy(&value, parameter, sizeof value);
    return value;
}

// Reads the first byte only, so a caller pointing at a little-endian int32_t of 300 is read as 44.
uint8_t ReadByte(const void* parameter) {
    return *static_cast<const uint8_t*>(parameter);
}

// The effects on three colour bytes a pixel, and the parameter each reads.
bool ByteEffect(int16_t type) {
    // This list routes the call: a listed type goes to RunEffect and then RunOnBytes, the others
    // go to RunPlanar. A type added here also needs its case in RunOnBytes, or it ends as
    // IEL_INVALID_ARGS.
    switch (type) {
        case IEL_EFFECT_PAINT:
        case IEL_EFFECT_SHARPEN:
        case IEL_EFFECT_COLOUR_EDGES:
        case IEL_EFFECT_CHARCOAL:
        case IEL_EFFECT_LOCAL_CONTRAST:
        case IEL_EFFECT_POSTERIZE:
        case IEL_EFFECT_OIL_PAINT:
        case IEL_EFFECT_EMBOSS:
        case IEL_EFFECT_SEPIA:
            return true;
        default:
            return false;
    }
}

// Names the exceptions, so a new type counts as needing a parameter until it is added here. The
// answer has to cover each type whose case calls ReadInt or ReadByte, since those dereference the
// pointer unchecked. Posterize counts as needing one too, although its kernel is not handed the
// value.
bool ReadsParameter(int16_t type) {
    return type != IEL_EFFECT_PAINT && type != IEL_EFFECT_COLOUR_EDGES &&
           type != IEL_EFFECT_OIL_PAINT && type != IEL_EFFECT_KALEIDOSCOPE;
}

int RunOnBytes(int16_t type, const ByteImage& in, const ByteImage& out, const void* parameter) {
    switch (type) {
        case IEL_EFFECT_PAINT:
            return iel::Paint(in, out);
        case IEL_EFFECT_SHARPEN:
            return iel::Sharpen(in, out, ReadInt(parameter));
        case IEL_EFFECT_COLOUR_EDGES:
            return iel::ColourEdges(in, out);
        case IEL_EFFECT_CHARCOAL:
            return iel::Charcoal(in, out, ReadInt(parameter));
        case IEL_EFFECT_LOCAL_CONTRAST:
            return iel::LocalContrast(in, out, ReadInt(parameter));
        case IEL_EFFECT_POSTERIZE:
            return iel::Posterize(in, out);
        case IEL_EFFECT_OIL_PAINT:
            return iel::OilPaint(in, out);
        case IEL_EFFECT_EMBOSS:
            return iel::Emboss(in, out, ReadByte(parameter));
        case IEL_EFFECT_SEPIA:
            return iel::SepiaFast(in, out, ReadInt(parameter));
        default:
            return IEL_INVALID_ARGS;
    }
}

// Widens each channel by shifting it to the top of its byte and leaving the low bits zero, so
// white, 0xFFFF, becomes 248, 252, 248 and not 255. The word is read in the machine's byte order,
// through memcpy because the buffer may not be aligned for uint16_t.
void Unpack565(const uint8_t* from, uint8_t* to, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, from + 2 * i, 2);
        to[3 * i] = uint8_t((v >> 8) & 0xF8);
        to[3 * i + 1] = uint8_t((v >> 3) & 0xFC);
        to[3 * i + 2] = uint8_t((v << 3) & 0xFF);
    }
}

// Drops the low 3, 2 and 3 bits without rounding: 250 in red becomes 31. Since Unpack565 leaves
// those same bits zero, a pixel that the effect did not change packs back to exactly the word it
// came from.
void Pack565(const uint8_t* from, uint8_t* to, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v =
            uint16_t((from[3 * i] >> 3) << 11 | (from[3 * i + 1] >> 2) << 5 | from[3 * i + 2] >> 3);
        std::memcpy(to + 2 * i, &v, 2);
    }
}

// The effects work on three colour bytes a pixel; 16-bit images go through a three-byte copy.
int RunEffect(int16_t type, const IelImage& in, const IelImage& out, const void* parameter) {
    // The casts rely on IEL_Apply_Effect having refused sizes of zero or less and more than
    // kMaxPixels pixels.
    const size_t width = size_t(in.width), height = size_t(in.height);
    switch (in.format) {
        case IEL_FORMAT_RGB888:
        case IEL_FORMAT_RGB888_ALT:
        case IEL_FORMAT_RGBX: {
            const size_t step = in.format == IEL_FORMAT_RGBX ? 4 : 3;
            return RunOnBytes(type, {in.pixels, step, width, height},
                              {out.pixels, step, width, height}, parameter);
        }
        case IEL_FORMAT_RGB565: {
            const size_t count = width * height;
            // Both copies are tested together below; if only one was obtained, its Buffer frees it
            // on return.
            Buffer from = Allocate(count * 3), to = Allocate(count * 3);
            if (!from || !to) return IEL_CANNOT_RUN;
            Unpack565(in.pixels, from.get(), count);
            // The output copy starts as the picture itself, so a pixel the effect does not write
            // comes out unchanged and not as uninitialised memory.
            std::memcpy(to.get(), from.get(), count * 3);
            const int result = RunOnBytes(type, {from.get(), 3, width, height},
                                          {to.get(), 3, width, height}, parameter);
            // The caller's pixels are written only after success; on any other result they stay as
            // they were.
            if (result == IEL_OK) Pack565(to.get(), out.pixels, count);
            return result;
        }
        default:
            // YUV images are not taken by these effects.
            IelLog("IEL_Apply_Effect", __LINE__, "Failed with input image format= %d", in.format);
            return IEL_BAD_FORMAT;
    }
}

// The two range tests depend on the numeric order of the IEL_EFFECT_ constants, so a type given a
// value inside either range is accepted here and must have a case in RunOnBytes or RunPlanar.
bool Implemented(int16_t type) {
    return (type >= IEL_EFFECT_PAINT && type <= IEL_EFFECT_WARP) ||
           (type >= IEL_EFFECT_SEPIA && type <= IEL_EFFECT_LAKE_VIEW);
}

// The warp moves whole pixels, so 16-bit ones need no unpacking and go in as two-byte units. Other
// formats, IEL_FORMAT_RGB888_ALT included, are answered with IEL_CANNOT_RUN here, not with
// IEL_BAD_FORMAT.
int RunWarp(const IelImage& in, const IelImage& out, int32_t kind) {
    if (in.format != IEL_FORMAT_RGB565 && in.format != IEL_FORMAT_RGB888) {
        IelLog("IEL_Warp_Type_1", __LINE__, "Failed with input image format= %d", in.format);
        return IEL_CANNOT_RUN;
    }
    const size_t bytes = in.format == IEL_FORMAT_RGB565 ? 2 : 3;
    const size_t width = size_t(in.width), height = size_t(in.height);
    return iel::Warp({in.pixels, bytes, width, height}, {out.pixels, bytes, width, height}, kind);
}

// The word variants read and write four bytes a pixel: on the two- and three-byte formats they
// would run past the buffers, so they take only format 3 (and 4 where a YUV variant exists).
int RefuseFormat(const char* effect, int16_t format) {
    IelLog(effect, __LINE__, "Failed with input image format= %d", format);
    return IEL_BAD_FORMAT;
}

int RunLakeView(const IelImage& in, const IelImage& out, int32_t startRow) {
    const bool yuv = in.format == IEL_FORMAT_YUV420;
    if (!yuv && in.format != IEL_FORMAT_RGBX) return RefuseFormat("IEL_Apply_Effect", in.format);
    // Every row below the start row mirrors a row above it; a start row higher up would mirror
    // rows before the picture.
    if (!iel::LakeViewRowsInside(in.height, startRow, yuv)) {
        IelLog("IEL_LakeView_Init", __LINE__, "Invalid LakeView params for table construct \n");
        return IEL_INVALID_ARGS;
    }
    // IEL_Init_Effect takes even sizes only, so a 101 x 80 picture stops here with IEL_CANNOT_RUN.
    IelEffectContext* context =
        IEL_Init_Effect(IEL_EFFECT_LAKE_VIEW, in.format, in.width, in.height);
    if (!context) {
        IelLog("IEL_Apply_Effect", __LINE__, "Failed to init effect(%d) \n", IEL_EFFECT_LAKE_VIEW);
        return IEL_CANNOT_RUN;
    }
    // Starts as the failure code, so a refusal by IEL_LakeView_Init falls through to the release
    // below and the context is freed on both paths.
    int result = IEL_CANNOT_RUN;
    if (IEL_LakeView_Init(in.height, context, startRow))
        result = yuv ? iel::LakeViewYuv(in, out, startRow, *context)
                     : iel::LakeViewWords(in, out, startRow, *context);
    IEL_Deinit_Effect(&context);
    return result;
}

int RunPlanar(int16_t type, const IelImage& in, const IelImage& out, const void* parameter) {
    const bool yuv = in.format == IEL_FORMAT_YUV420, words = in.format == IEL_FORMAT_RGBX;
    switch (type) {
        case IEL_EFFECT_WARP:
            return RunWarp(in, out, ReadInt(parameter));
        case IEL_EFFECT_KALEIDOSCOPE:
            if (yuv) return iel::KaleidoscopeYuv(in, out);
            if (words) return iel::KaleidoscopeWords(in, out);
            return RefuseFormat("IEL_Apply_Effect", in.format);
        case IEL_EFFECT_REFLECTION: {
            const int32_t row = ReadInt(parameter);
            // The row must lie in the lower half of the picture, which leaves no more rows from it
            // downwards than there are above it. For height 100 the rows 50 to 99 pass; for height
            // 101 the lowest accepted is 51, as 2 x 50 is less than 101. A negative row fails the
            // second test, and the 64-bit product cannot overflow.
            if (row >= in.height || 2 * int64_t(row) < in.height) {
                IelLog("IEL_ReflectionEffect", __LINE__,
                       "Invalid Reflection Height(%d) Height(%d) \n", row, in.height);
                return IEL_INVALID_ARGS;
            }
            if (yuv) return iel::ReflectionYuv(in, out, row);
            if (words) return iel::ReflectionWords(in, out, row);
            return IEL_OK;  // nothing to reflect in the other formats
        }
        case IEL_EFFECT_SPREAD:
            if (!words) return RefuseFormat("IEL_Spread_ARGB", in.format);
            return iel::Spread(in, out, ReadByte(parameter));
        case IEL_EFFECT_LAKE_VIEW:
            return RunLakeView(in, out, ReadInt(parameter));
        default:
            return IEL_INVALID_ARGS;
    }
}

}  // namespace

extern "C" {

// The checks run from the pointers to the type, size, format and parameter, and the first to fail
// decides the code. The functions above repeat few of them and count on equal sizes and formats on
// both sides.
int IEL_Apply_Effect(const IelImage* input, const IelImage* output, const IelEffect* effect) {
    if (!input || !output || !effect) {
        IelLog("IEL_Apply_Effect", __LINE__, "Failed with input image = %d,output image = %d",
               input != nullptr, output != nullptr);
        return IEL_INVALID_ARGS;
    }
    if (!input->pixels || !output->pixels) {
        IelLog("IEL_Apply_Effect", __LINE__,
               "Failed with input image buffer = %d,output image buffer = %d",
               input->pixels != nullptr, output->pixels != nullptr);
        return IEL_INVALID_ARGS;
    }
    // The records are copied so that the values checked are the very ones the effects use,
    // whatever happens to the caller's records meanwhile.
    const IelImage in = *input, out = *output;
    const int16_t type = effect->type;
    if (!Implemented(type)) return IEL_INVALID_ARGS;
    // This must precede the casts to size_t below, where a negative side would turn into a huge
    // one. Spread answers with a code of its own.
    if (in.width <= 0 || in.height <= 0) {
        if (type == IEL_EFFECT_SPREAD) {
            IelLog("IEL_Spread_ARGB", __LINE__, "Failed with Error = %d", IEL_INVALID_ARGS);
            return IEL_INVALID_ARGS;
        }
        IelLog("IEL_Apply_Effect", __LINE__,
               "Failed with input image width= %d,input image height = %d", in.width, in.height);
        return IEL_ZERO_SIZE;
    }
    // The product is taken in size_t, as two int32_t sides could overflow. 16384 x 16384 is
    // exactly the limit and passes.
    if (out.width != in.width || out.height != in.height ||
        size_t(in.width) * size_t(in.height) > iel::kMaxPixels)
        return IEL_INVALID_ARGS;
    if (in.format < IEL_FORMAT_RGB565 || in.format > IEL_FORMAT_RGB888_ALT) {
        IelLog("IEL_Apply_Effect", __LINE__, "Failed with input image format= %d", in.format);
        return IEL_BAD_FORMAT;
    }
    if (out.format != in.format) return IEL_BAD_FORMAT;
    if (ReadsParameter(type) && !effect->parameter) return IEL_INVALID_ARGS;
    if (ByteEffect(type)) return RunEffect(type, in, out, effect->parameter);
    return RunPlanar(type, in, out, effect->parameter);
}

// Returns a record the caller owns and must release with IEL_Deinit_Effect. Both sides must be
// positive and even. The record is zeroed, so its table stays null except for spread, and the
// release can treat all types alike.
IelEffectContext* IEL_Init_Effect(int type, int /*format*/, int width, int height) {
    if (width <= 0 || height <= 0 || (width & 1) || (height & 1)) {
        IelLog("IEL_Init_Effect", __LINE__, "EVEN dimension supported ONLY(%dx%d) \n", width,
               height);
        return nullptr;
    }
    auto* context =
        static_cast<IelEffectContext*>(IEL_Calloc(sizeof(IelEffectContext), 1, __FILE__, __LINE__));
    if (!context) return nullptr;
    if (type == IEL_EFFECT_SPREAD) {
        context->table =
            static_cast<int32_t*>(IEL_Calloc(sizeof(int32_t), width, __FILE__, __LINE__));
        if (!context->table) {
            IelLog("IEL_Init_Effect", __LINE__, "Failed to have memory for Table \n");
            IEL_Free(context, __FILE__, __LINE__);
            return nullptr;
        }
        // The size is in bytes, not entries: a width of 640 gives 640 entries and 2560 here.
        context->tableSize = 4 * width;
    }
    return context;
}

// Takes the address of the handle so that it can clear it, which makes a second call do nothing.
// The table goes first, while the record holding its pointer still exists; a null table is
// harmless to ::operator delete.
void IEL_Deinit_Effect(IelEffectContext** handle) {
    if (!handle || !*handle) return;
    IEL_Free((*handle)->table, __FILE__, __LINE__);
    IEL_Free(*handle, __FILE__, __LINE__);
    *handle = nullptr;
}

// Unlike Allocate, a size of zero gives null here. The memory is not cleared, and it must be
// released with IEL_Free, not with the C library's free.
void* IEL_Malloc(long size, const char* /*file*/, int /*line*/) {
    if (size <= 0 || size_t(size) > kMaxAllocation) return nullptr;
    return ::operator new(size_t(size), std::nothrow);
}

void* IEL_Calloc(long elementSize, long count, const char* file, int line) {
    // Dividing the limit tests the product without computing it, so it cannot overflow: with
    // 4-byte elements the largest count is 402653184.
    if (elementSize <= 0 || count <= 0 || size_t(count) > kMaxAllocation / size_t(elementSize))
        return nullptr;
    // At most 1610612736 after the test above, which fits even a 32-bit long.
    const long bytes = elementSize * count;
    void* p = IEL_Malloc(bytes, file, line);
    if (p) std::memset(p, 0, size_t(bytes));
    return p;
}

void IEL_Free(void* buffer, const char* /*file*/, int /*line*/) {
    ::operator delete(buffer);
}

void IEL_Memcpy(void* destination, const void* source, long length, const char* /*file*/,
                int /*line*/) {
    // Null pointers and lengths of zero or less make the call do nothing. The two ranges must not
    // overlap, as memcpy requires.
    if (destination && source && length > 0) std::memcpy(destination, source, size_t(length));
}

void IEL_Memset(void* buffer, int value, long length, const char* /*file*/, int /*line*/) {
    // Only the low byte of the value is used: 0x1FF fills with 0xFF.
    if (buffer && length > 0) std::memset(buffer, value, size_t(length));
}

}  // extern "C"
