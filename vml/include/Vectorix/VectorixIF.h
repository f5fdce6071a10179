#pragma once

#include <cstdint>
#include <memory>

#define VECTORIX_EXPORT __attribute__((visibility("default")))

// A rendered shape: width x height pixels, rows top to bottom without padding, each pixel one
// 32-bit word, premultiplied, alpha in the top byte. Owned by the engine that made it.
struct VMLBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;
    uint8_t* pixels = nullptr;
};

class VectorixIFImpl;

// Turns the text of a VML shape definition into an ARGB bitmap. One engine renders one shape and
// is used by one thread at a time:
//   makeVectorData(text); set the stroke and fill; then makeBitmap(width, height, flip) or, for a
//   line object, makeLineBitmap(x1, y1, x2, y2); then getBitmap().
// Nothing throws. A text that cannot be read leaves the engine without shape data
// (getIsValidEngine() false); a size that cannot be drawn leaves getBitmap() null.
class VECTORIX_EXPORT VectorixIF {
public:
    VectorixIF();
    ~VectorixIF();
    VectorixIF(const VectorixIF&) = delete;
    VectorixIF& operator=(const VectorixIF&) = delete;

    // Parses the definition and resets the drawing settings to their defaults.
    void makeVectorData(const char* text);
    // Draws the shape into width x height pixels (truncated); flip 0 none, 1 upside down,
    // 2 mirrored left to right, 3 both (other values count as 0).
    void makeBitmap(float width, float height, int flip);
    // Draws a line object from (x1, y1) to (x2, y2) with its arrow heads, 100 pixels inside the
    // bitmap's edges.
    void makeLineBitmap(float x1, float y1, float x2, float y2);
    // The last bitmap, or null; valid until the next drawing or the engine's end.
    VMLBitmap* getBitmap();
    // True once shape data are loaded.
    bool getIsValidEngine();

    // Drawing settings; without shape data setters do nothing and getters give 0 or false.
    int getStrokeColor();
    void setStrokeColorStr(const char* color);
    void setStrokeColorInt(int argb);
    float getStrokeSize();
    void setStrokeSize(float size);
    int getFillColor();
    void setFillColorStr(const char* color);
    void setFillColorInt(int argb);
    bool getPossibleFill();
    void setPossibleFill(bool possible);
    bool getIsLineObject();
    void setIsLineObject(bool line);
    bool getIsArrowSt();
    void setIsArrowSt(bool arrow);
    bool getIsArrowEd();
    void setIsArrowEd(bool arrow);

    static int getDefaultLinePathMargin();  // 100
    static int getDefaultStrokeWeight();    // 4
    // The ARGB value of a colour text ("#RRGGBB", "#AARRGGBB", ...); 0 for a text without "#" or
    // one that does not read.
    static int strToHex(const char* color);
    // The lower-case hexadecimal digits of the value; the caller releases the text with delete[].
    static char* intToHexStr(int argb);
    // The trace of every engine of the process: on, off, and the file it appends to (the default
    // is vectorix.txt in the Kavel log folder under $XDG_STATE_HOME).
    static void DebugStart();
    static void DebugEnd();
    static void setTracePath(const char* path);

private:
    std::unique_ptr<VectorixIFImpl> m_impl;
};
