/*
 * Registers the factories for panel types 8, 10 and 11 with the generator, which calls them later
 * with a context holding the page document, note and canvas window of that moment.
 */
#include "ObjectPanelGenerator/FramePanelFactories.h"

#include <new>

#include "ObjectPanelContainerFormula/ObjectPanelContainerFormula.h"
#include "ObjectPanelContainerPhotoFrame/ObjectPanelContainerPhotoFrame.h"
#include "ObjectPanelContainerPhotoFrameShape/ObjectPanelContainerPhotoFrameShape.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"

namespace ControlCore {

void registerFramePanels(ObjectPanelGenerator& generator) {
    // The lambdas capture nothing, so they do not depend on the generator's lifetime. Failed
    // allocation gives null, which the generator passes on as no panel.
    generator.setFactory(8, [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelContainerFormula(c.pageDoc, c.note);
    });
    generator.setFactory(10, [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelContainerPhotoFrame(c.pageDoc, c.note);
    });
    // This panel takes the canvas window as a third argument, unlike the two above.
    generator.setFactory(11, [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow)
            ObjectPanelContainerPhotoFrameShape(c.pageDoc, c.note, c.canvasWindow);
    });
}

}  // namespace ControlCore
