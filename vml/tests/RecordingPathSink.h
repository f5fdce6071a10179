#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "draw/VPathSink.h"

// Writes every path operation as one line of text, numbers rounded to two decimals, so that
// tests can compare an outline with the operations they expect.
class RecordingPathSink final : public Vectorix::VPathSink {
public:
    std::vector<std::string> ops;

    void moveTo(float x, float y) override { add("moveTo", {x, y}); }
    void lineTo(float x, float y) override { add("lineTo", {x, y}); }
    void quadTo(float cx, float cy, float x, float y) override { add("quadTo", {cx, cy, x, y}); }
    void cubicTo(float x1, float y1, float x2, float y2, float x, float y) override {
        add("cubicTo", {x1, y1, x2, y2, x, y});
    }
    void rMoveTo(float dx, float dy) override { add("rMoveTo", {dx, dy}); }
    void rLineTo(float dx, float dy) override { add("rLineTo", {dx, dy}); }
    void rCubicTo(float a, float b, float c, float d, float e, float f) override {
        add("rCubicTo", {a, b, c, d, e, f});
    }
    void close() override { ops.push_back("close"); }
    void addRect(const Vectorix::VRectF& r) override {
        add("addRect", {r.left, r.top, r.right, r.bottom});
    }
    void arcTo(const Vectorix::VRectF& o, float start, float sweep) override {
        add("arcTo", {o.left, o.top, o.right, o.bottom, start, sweep});
    }

private:
    void add(const char* name, std::initializer_list<float> values) {
        std::string s = name;
        for (float v : values) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, " %.2f", static_cast<double>(v) + 0.0);
            s += buffer;
        }
        ops.push_back(s);
    }
};
