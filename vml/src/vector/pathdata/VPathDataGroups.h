#pragma once

#include <string_view>
#include <vector>

#include "draw/VTrace.h"
#include "util/VPoint.h"
#include "util/VString.h"
#include "vector/element/EvaluationContext.h"
#include "vector/pathdata/VPathDataBase.h"

namespace Vectorix {

// Parameter groups of the path commands, values in path-text order.

struct PointGroup {
    static constexpr size_t VALUES = 2;
    float x = 0;
    float y = 0;

    static PointGroup from(const float* v) { return {v[0], v[1]}; }
    VPointF point() const { return {x, y}; }
    void trace(int line, std::string_view op) const;
};

struct CurveGroup {
    static constexpr size_t VALUES = 6;
    float x1 = 0, y1 = 0;  // first control point
    float x2 = 0, y2 = 0;  // second control point
    float x3 = 0, y3 = 0;  // end point

    static CurveGroup from(const float* v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }
    VPointF getFirst() const { return {x1, y1}; }
    VPointF getSecond() const { return {x2, y2}; }
    VPointF getEnd() const { return {x3, y3}; }
    void trace(int line, std::string_view op) const;
};

struct ArcGroup {
    static constexpr size_t VALUES = 8;
    float left = 0, top = 0, right = 0, bottom = 0;  // bounding box of the ellipse
    float startX = 0, startY = 0;                    // end of the start vector
    float endX = 0, endY = 0;                        // end of the end vector

    static ArcGroup from(const float* v) {
        return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    }
    VPointF getStart() const { return {startX, startY}; }
    VPointF getEnd() const { return {endX, endY}; }
    void trace(int line, std::string_view op) const;
};

struct AngleEllipseGroup {
    static constexpr size_t VALUES = 6;
    float centerX = 0, centerY = 0;
    float radiusX = 0, radiusY = 0;
    float startAngle = 0, sweepAngle = 0;  // degrees

    static AngleEllipseGroup from(const float* v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }
    VPointF getCenter() const { return {centerX, centerY}; }
    VPointF getRadii() const { return {radiusX, radiusY}; }
    void trace(int line, std::string_view op) const;
};

// The values of a parameter text: separated by ","; an empty value is 0; each through the
// unit-value reader. Always one value more than the text has commas.
VStatus readValueList(const VString& text, std::vector<float>& out);
// As readValueList for a formula text: an "@" also starts a new value, and every value is
// evaluated against the context (a reference gives the formula's current result).
VStatus resolveValueList(const VString& text, const EvaluationContext& context,
                         std::vector<float>& out);

// A path command whose parameters are groups of one kind. A parameter text holding "@" is kept
// whole and read into groups each time the path is built. A trailing group with too few values
// is dropped. Readers that meet a value they cannot convert report it in status and return false.
template <class Group>
class VPathDataGroupCommand : public VPathDataBase {
public:
    void init() override { groups_.clear(); }

    bool readParams(const VString& text, VStatus& status);
    bool resolveParams(const EvaluationContext& context, VStatus& status);

    VString getFormulaText() const { return formulaText_; }
    std::vector<Group> getGroups() const { return groups_; }
    const std::vector<Group>& groups() const { return groups_; }

protected:
    // The command's name in trace records.
    virtual std::string_view traceText() const = 0;
    // Called for every group appended.
    virtual void onGroup(const Group&) {}

private:
    bool appendGroups(const std::vector<float>& values);

    std::vector<Group> groups_;
    VString formulaText_;
};

}  // namespace Vectorix
