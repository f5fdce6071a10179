#include "vector/pathdata/VPathDataGroups.h"

#include "util/VUtilString.h"
#include "util/VUtilValue.h"
#include "vector/element/VElementFormulasCmd.h"

namespace Vectorix {

namespace {

constexpr const char* kModule = "vector/pathdata/VPathDataGroups";
constexpr std::string_view kPoint = "POINT";

using VTrace::toInt;

}  // namespace

void PointGroup::trace(int line, std::string_view op) const {
    VTrace::write2(kModule, line, op, kPoint, toInt(x), toInt(y));
}

void CurveGroup::trace(int line, std::string_view op) const {
    VTrace::write6(kModule, line, op, kPoint, toInt(x1), toInt(y1), toInt(x2), toInt(y2), toInt(x3),
                   toInt(y3));
}

void ArcGroup::trace(int line, std::string_view op) const {
    VTrace::write8(kModule, line, op, kPoint, toInt(left), toInt(top), toInt(right), toInt(bottom),
                   toInt(startX), toInt(startY), toInt(endX), toInt(endY));
}

void AngleEllipseGroup::trace(int line, std::string_view op) const {
    VTrace::write5(kModule, line, op, kPoint, toInt(centerX), toInt(radiusX), toInt(radiusY),
                   toInt(startAngle), toInt(sweepAngle));
}

VStatus readValueList(const VString& text, std::vector<float>& out) {
    std::vector<float> values;
    VString value;
    auto flush = [&]() -> VStatus {
        if (value.empty()) value = "0";
        float v = 0;
        if (VStatus s = VUtilValue::parseUnitValue(value, v); !s) return s;
        values.push_back(v);
        value.clear();
        return VStatus();
    };
    for (char c : text) {
        if (c == '\0') break;
        if (c == ',') {
            if (VStatus s = flush(); !s) return s;
        } else {
            value.push_back(c);
        }
    }
    if (VStatus s = flush(); !s) return s;
    out = std::move(values);
    return VStatus();
}

VStatus resolveValueList(const VString& text, const EvaluationContext& context,
                         std::vector<float>& out) {
    std::vector<float> values;
    VString value;
    auto flush = [&]() -> VStatus {
        if (value.empty()) value = "0";
        float v = 0;
        if (VStatus s = evaluateValue(value, context, v); !s) return s;
        values.push_back(v);
        value.clear();
        return VStatus();
    };
    for (char c : text) {
        if (c == '\0') break;
        if (c == ',') {
            if (VStatus s = flush(); !s) return s;
        } else if (c == '@') {
            if (!value.empty()) {
                if (VStatus s = flush(); !s) return s;
            }
            value.push_back(c);
        } else {
            value.push_back(c);
        }
    }
    if (VStatus s = flush(); !s) return s;
    out = std::move(values);
    return VStatus();
}

template <class Group>
bool VPathDataGroupCommand<Group>::appendGroups(const std::vector<float>& values) {
    bool appended = false;
    for (size_t i = 0; i + Group::VALUES <= values.size(); i += Group::VALUES) {
        const Group g = Group::from(values.data() + i);
        groups_.push_back(g);
        onGroup(g);
        g.trace(__LINE__, traceText());
        appended = true;
    }
    return appended;
}

template <class Group>
bool VPathDataGroupCommand<Group>::readParams(const VString& text, VStatus& status) {
    status = VStatus();
    if (text.empty()) return false;
    if (VUtilString::contains(text, "@")) {
        formulaText_ = text;
        return true;
    }
    std::vector<float> values;
    status = readValueList(text, values);
    if (!status) return false;
    return appendGroups(values);
}

template <class Group>
bool VPathDataGroupCommand<Group>::resolveParams(const EvaluationContext& context,
                                                 VStatus& status) {
    status = VStatus();
    if (formulaText_.empty()) return false;
    groups_.clear();
    std::vector<float> values;
    status = resolveValueList(formulaText_, context, values);
    if (!status) return false;
    return appendGroups(values);
}

template class VPathDataGroupCommand<PointGroup>;
template class VPathDataGroupCommand<CurveGroup>;
template class VPathDataGroupCommand<ArcGroup>;
template class VPathDataGroupCommand<AngleEllipseGroup>;

}  // namespace Vectorix
