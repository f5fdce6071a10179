// Reads arbitrary text as a path and as attribute values: the tokenizer, every command's
// re-reading against a few formula values, and the number, colour, point and style readers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/VUtilValue.h"
#include "vector/element/VElementFormulasCmd.h"
#include "vector/pathdata/VPathDataAngleEllipse.h"
#include "vector/pathdata/VPathDataArc.h"
#include "vector/pathdata/VPathDataCmd.h"
#include "vector/pathdata/VPathDataMoveLineCurve.h"
#include "vector/pathdata/VPathDataQuadrant.h"

namespace {

using namespace Vectorix;

// Tries the object as one concrete command type and gives false when it is another, so a chain of
// calls joined by || stops at the first match. The formula re-read needs stored formula text; its
// status is dropped because a failed evaluation is an acceptable outcome here.
template <class C>
bool Resolve(VPathDataBase* data, const EvaluationContext& context) {
    auto* c = dynamic_cast<C*>(data);
    if (!c) return false;
    VStatus status;
    if (!c->getFormulaText().empty()) c->resolveParams(context, status);
    (void)c->getGroups();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::unique_ptr<PathInfoList> list;
    const VStatus status = VPathDataCmd::makePathInfoList(text, list);
    if (!status.ok() && list) std::abort();
    // After a successful read the list is null exactly when the text is empty. A single blank is
    // not empty, so if it reads without error it must come with a list.
    if (status.ok() && text.empty() != !list) std::abort();
    if (list) {
        EvaluationContext context;
        context.adjustValues = {5400, 0.5f, -100};
        // The 1e30 is finite, but its square is beyond the range of a float, so arithmetic on it
        // can overflow.
        context.formulaValues = {1, 21600, -3, 1e30f};
        for (const auto& item : list->items) {
            VPathDataBase* d = item->data.get();
            if (!d) std::abort();
            // The value only makes the chain run; an object of some other type is no failure.
            const bool known =
                Resolve<VPathDataMoveTo>(d, context) || Resolve<VPathDataLineTo>(d, context) ||
                Resolve<VPathDataCurveTo>(d, context) || Resolve<VPathDataRMoveTo>(d, context) ||
                Resolve<VPathDataRLineTo>(d, context) || Resolve<VPathDataRCurveTo>(d, context) ||
                Resolve<VPathDataArc>(d, context) || Resolve<VPathDataArcTo>(d, context) ||
                Resolve<VPathDataClockWiseArc>(d, context) ||
                Resolve<VPathDataClockWiseArcTo>(d, context) ||
                Resolve<VPathDataAngleEllipse>(d, context) ||
                Resolve<VPathDataAngleEllipseTo>(d, context) ||
                Resolve<VPathDataEllipticalQaudrantX>(d, context) ||
                Resolve<VPathDataEllipticalQaudrantY>(d, context) ||
                Resolve<VPathDataQuadraticbezier>(d, context);
            (void)known;
        }
    }

    // The readers below get the same text whether or not it read as a path. Their results are
    // ignored, since they only have to return.
    float number = 0;
    (void)VUtilValue::parseUnitValue(text, number);
    uint32_t color = 0;
    (void)VUtilValue::parseColor(text, color);
    VPointF point;
    (void)VUtilValue::parsePoint(text, point);
    VCommonStyle style;
    (void)VUtilValue::parseStyle(style, text);
    VCommonTextPathStyle pathStyle;
    (void)VUtilValue::parseTextPathStyle(pathStyle, text);
    float formula = 0;
    (void)evaluateFormula(text, {1, 2}, {3}, VAttributeCore(), VAttributeShape(), formula);
    return 0;
}
