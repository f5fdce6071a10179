/*
 * Loads a shape definition, renders it or a single line into a bitmap, and reads and sets the
 * drawing settings. makeVectorData() parses the text and creates a drawing context that points at
 * the parser's document; without that context the setters of the settings do nothing and their
 * getters give 0 or false. makeBitmap() records a picture from the context and replays it into
 * pixels the engine holds, and getBitmap() lends out the result.
 */
#include "Vectorix/VectorixIF.h"

#include <cmath>
#include <cstring>
#include <new>

#include "draw/VDrawLinePath.h"
#include "draw/VDrawShape.h"
#include "draw/VTrace.h"
#include "iface/VDrawContext.h"
#include "parser/VMLParser.h"
#include "util/VUtilString.h"
#include "util/VUtilValue.h"

using namespace Vectorix;

namespace {

constexpr const char* kModule = "iface/VectorixIF";
constexpr int kLinePathMargin = 100;
constexpr int kDefaultStrokeWeight = 4;

// Text that does not parse gives 0, which a caller cannot tell from a colour whose value is 0.
uint32_t colorOf(const VString& text) {
    uint32_t argb = 0;
    if (!VUtilValue::parseColor(text, argb)) return 0;
    return argb;
}

// Turns the integer into the text form the context stores, so both kinds of colour setter feed the
// same string and colorOf() reads either one.
VString colorText(int argb) {
    return "#" + VUtilString::toHexString(argb);
}

}  // namespace

// The engine's state: the parser with its document, the drawing settings (only while a document
// is loaded) and the last bitmap with its pixels.
class VectorixIFImpl {
public:
    std::unique_ptr<VMLParser> parser;
    std::unique_ptr<VDrawContext> drawContext;
    std::unique_ptr<VMLBitmap> bitmap;
    VRaster pixels;

    // Takes over a finished raster. The bitmap's pointer is read after the move, since it has to
    // point into the buffer the engine now owns.
    void setBitmap(VRaster raster) {
        pixels = std::move(raster);
        bitmap = std::make_unique<VMLBitmap>();
        bitmap->width = pixels.width;
        bitmap->height = pixels.height;
        bitmap->bytesPerPixel = 4;
        bitmap->pixels = pixels.pixels.get();
    }
    void dropBitmap() {
        bitmap.reset();
        pixels = VRaster();
    }

    // Plays the picture into the bitmap, flipped as asked. The pixel buffers of the last call
    // are kept for the next one of the same size.
    bool render(const VPicture& picture, int flip) {
        const int w = picture.width(), h = picture.height();
        // Any other value, such as 4 or -1, means no flip.
        if (flip < 1 || flip > 3) flip = 0;
        // Without a flip the picture plays straight into the final pixels; otherwise it goes to
        // scratch first, and mirror() draws it from there into the final ones.
        VRaster& first = flip == 0 ? pixels : scratch;
        // The old bitmap points into pixels that are about to be cleared or replaced, so it goes
        // first and stays gone if a later step fails.
        bitmap.reset();
        if (!reuseRaster(w, h, first)) return false;
        play(picture, first);
        if (flip != 0) {
            if (!reuseRaster(w, h, pixels)) return false;
            mirror(first, pixels, flip);
        }
        // A picture with a zero side still gets a bitmap, with null pixels.
        bitmap = std::make_unique<VMLBitmap>();
        bitmap->width = w;
        bitmap->height = h;
        bitmap->bytesPerPixel = 4;
        bitmap->pixels = pixels.pixels.get();
        return true;
    }

    VRaster scratch;

private:
    static void play(const VPicture& picture, VRaster& raster) {
        cairo_surface_t* surface = rasterSurface(raster);
        if (!surface) return;
        cairo_t* cr = cairo_create(surface);
        picture.playInto(cr);
        cairo_destroy(cr);
        // Makes cairo finish any pending drawing before the pixels are read directly.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

    // Draws from into to through the flip's mirror: 1 upside down, 2 left to right, 3 both.
    static void mirror(VRaster& from, VRaster& to, int flip) {
        cairo_surface_t* source = rasterSurface(from);
        cairo_surface_t* target = rasterSurface(to);
        if (source && target) {
            cairo_t* cr = cairo_create(target);
            // A mirrored axis runs backwards from the far edge: with width 10, x becomes 10 - x,
            // so the column from 0 to 1 lands on 9 to 10. The translation has to come before the
            // scale, or it would be mirrored too.
            cairo_translate(cr, (flip & 2) ? to.width : 0, (flip & 1) ? to.height : 0);
            cairo_scale(cr, (flip & 2) ? -1 : 1, (flip & 1) ? -1 : 1);
            cairo_set_source_surface(cr, source, 0, 0);
            // Source and target pixels match one to one, so nearest sampling copies them without
            // blending neighbours.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(target);
        }
        if (source) cairo_surface_destroy(source);
        if (target) cairo_surface_destroy(target);
    }
};

// Every entry point keeps exceptions (memory) inside the library.
#define VECTORIX_GUARD(fallback)  \
    if (!m_impl) return fallback; \
    try {
// Closes the try block that VECTORIX_GUARD opens, so the two have to stand as a pair in one
// function. An empty argument yields a plain return for void functions.
#define VECTORIX_END_GUARD(fallback) \
    }                                \
    catch (...) {                    \
        return fallback;             \
    }

// A failed allocation leaves m_impl null, which is why the methods that use the state test it
// first.
VectorixIF::VectorixIF() : m_impl(new (std::nothrow) VectorixIFImpl) {
    VTrace::writePlain(kModule, __LINE__, "VectorixIF()");
}

VectorixIF::~VectorixIF() {
    if (m_impl) {
        m_impl->drawContext.reset();  // never outlives the document it points at
        m_impl->parser.reset();
        m_impl->dropBitmap();
    }
    VTrace::writePlain(kModule, __LINE__, "~VectorixIF()");
}

void VectorixIF::makeVectorData(const char* text) {
    VECTORIX_GUARD()
    VTrace::writeMessage(kModule, __LINE__, "makeVectorData", "START");
    VectorixIFImpl& e = *m_impl;
    // The context goes before the parser whose document it points at. The settings go with it, so
    // a host has to set them again after each load. The last bitmap is kept.
    e.drawContext.reset();
    e.parser.reset();
    auto parser = std::make_unique<VMLParser>(text ? VString(text) : VString());
    const VStatus status = parser->parse();
    if (!status || !parser->getResult()) {
        // A definition that does not read leaves the engine without shape data.
        VTrace::writeMessage(kModule, __LINE__, "makeVectorData", status.message());
        return;
    }
    e.parser = std::move(parser);
    e.drawContext = std::make_unique<VDrawContext>();
    // The document belongs to the parser, which did not change its address when the unique_ptr was
    // moved, so the pointer holds as long as e.parser does.
    e.drawContext->document = e.parser->getResult();
    VTrace::writeMessage(kModule, __LINE__, "makeVectorData", "END");
    VECTORIX_END_GUARD()
}

void VectorixIF::makeBitmap(float width, float height, int flip) {
    VECTORIX_GUARD()
    VTrace::writeMessage(kModule, __LINE__, "makeBitmap", "START");
    VectorixIFImpl& e = *m_impl;
    // Without a document the last bitmap is left as it is; a refused size or a failed render drops
    // it.
    if (e.drawContext) {
        if (!rasterSizeOk(width, height)) {
            e.dropBitmap();
        } else {
            VDrawContext& c = *e.drawContext;
            VDrawShape::Frame frame{c.strokeSize, 0, 0, width, height, c.strokeColor, c.fillColor};
            VDrawShape::recordPicture(c, frame);
            if (!e.render(*c.picture, flip)) e.dropBitmap();
        }
    }
    VTrace::writeMessage(kModule, __LINE__, "makeBitmap", "END");
    VECTORIX_END_GUARD()
}

void VectorixIF::makeLineBitmap(float x1, float y1, float x2, float y2) {
    VECTORIX_GUARD()
    VTrace::writeMessage(kModule, __LINE__, "makeLineBitmap", "START");
    VectorixIFImpl& e = *m_impl;
    // A line needs no document: without a context its size and colour are passed as 0 and both
    // arrows are off.
    const VDrawContext* c = e.drawContext.get();
    VRaster raster;
    if (VDrawLinePath::renderLineBitmap(raster, x1, y1, x2, y2, kLinePathMargin,
                                        c ? c->strokeSize : 0, c ? colorOf(c->strokeColor) : 0,
                                        c && c->isArrowSt, c && c->isArrowEd)) {
        e.setBitmap(std::move(raster));
    } else {
        e.dropBitmap();
    }
    VTrace::writeMessage(kModule, __LINE__, "makeLineBitmap", "END");
    VECTORIX_END_GUARD()
}

// The engine keeps ownership. The pointer is good until a later bitmap call replaces or drops the
// bitmap, or the engine is destroyed.
VMLBitmap* VectorixIF::getBitmap() {
    return m_impl ? m_impl->bitmap.get() : nullptr;
}

bool VectorixIF::getIsValidEngine() {
    return m_impl && m_impl->drawContext;
}

int VectorixIF::getStrokeColor() {
    VECTORIX_GUARD(0)
    if (!m_impl->drawContext) return 0;
    return static_cast<int>(colorOf(m_impl->drawContext->strokeColor));
    VECTORIX_END_GUARD(0)
}

// The text is stored unparsed, so one that is no colour is accepted here and comes back from
// getStrokeColor() as 0.
void VectorixIF::setStrokeColorStr(const char* color) {
    VECTORIX_GUARD()
    if (m_impl->drawContext) m_impl->drawContext->strokeColor = color ? color : "";
    VECTORIX_END_GUARD()
}

void VectorixIF::setStrokeColorInt(int argb) {
    VECTORIX_GUARD()
    if (m_impl->drawContext) m_impl->drawContext->strokeColor = colorText(argb);
    VECTORIX_END_GUARD()
}

float VectorixIF::getStrokeSize() {
    return m_impl && m_impl->drawContext ? m_impl->drawContext->strokeSize : 0.0f;
}

void VectorixIF::setStrokeSize(float size) {
    if (m_impl && m_impl->drawContext) m_impl->drawContext->strokeSize = size;
}

int VectorixIF::getFillColor() {
    VECTORIX_GUARD(0)
    if (!m_impl->drawContext) return 0;
    return static_cast<int>(colorOf(m_impl->drawContext->fillColor));
    VECTORIX_END_GUARD(0)
}

void VectorixIF::setFillColorStr(const char* color) {
    VECTORIX_GUARD()
    if (m_impl->drawContext) m_impl->drawContext->fillColor = color ? color : "";
    VECTORIX_END_GUARD()
}

void VectorixIF::setFillColorInt(int argb) {
    VECTORIX_GUARD()
    if (m_impl->drawContext) m_impl->drawContext->fillColor = colorText(argb);
    VECTORIX_END_GUARD()
}

// Defines the getter and setter of one bool in the context. Neither needs the guard macros, as
// copying a bool cannot throw.
#define VECTORIX_FLAG(Name, member)                                             \
    bool VectorixIF::get##Name() {                                              \
        return m_impl && m_impl->drawContext && m_impl->drawContext->member;    \
    }                                                                           \
    void VectorixIF::set##Name(bool value) {                                    \
        if (m_impl && m_impl->drawContext) m_impl->drawContext->member = value; \
    }

VECTORIX_FLAG(PossibleFill, possibleFill)
VECTORIX_FLAG(IsLineObject, isLineObject)
VECTORIX_FLAG(IsArrowSt, isArrowSt)
VECTORIX_FLAG(IsArrowEd, isArrowEd)

#undef VECTORIX_FLAG

int VectorixIF::getDefaultLinePathMargin() {
    return kLinePathMargin;
}

int VectorixIF::getDefaultStrokeWeight() {
    return kDefaultStrokeWeight;
}

int VectorixIF::strToHex(const char* color) {
    try {
        // A '#' has to be somewhere in the text, so a bare colour name gives 0 without reaching
        // the colour parser.
        if (!color || !*color || !std::strchr(color, '#')) return 0;
        return static_cast<int>(colorOf(color));
    } catch (...) {
        return 0;
    }
}

// The copy includes the closing null character and comes from new[], so the caller has to release
// it with delete[]. Null means the memory could not be had.
char* VectorixIF::intToHexStr(int argb) {
    try {
        const VString digits = VUtilString::toHexString(argb);
        char* out = new (std::nothrow) char[digits.size() + 1];
        if (out) std::memcpy(out, digits.c_str(), digits.size() + 1);
        return out;
    } catch (...) {
        return nullptr;
    }
}

// The switch belongs to the process, not to m_impl, so this turns tracing on for all engines in
// it.
void VectorixIF::DebugStart() {
    VTrace::setEnabled(true);
}

void VectorixIF::DebugEnd() {
    VTrace::setEnabled(false);
}

void VectorixIF::setTracePath(const char* path) {
    try {
        VTrace::setPath(path ? path : "");
    } catch (...) {
    }
}
