/*
 * Fills the generator's table with factories for the image panel types. Most come from one
 * template; the crop panel has its own lambda because it needs more from the context.
 */
#include "ObjectPanelGenerator/ImagePanelFactories.h"

#include <new>

#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelImage/ObjectPanelImage.h"
#include "ObjectPanelImageCrop/ObjectPanelImageCrop.h"
#include "ObjectPanelImageOorVideo/ObjectPanelImageOorVideo.h"
#include "ObjectPanelImageOorVideoFrame/ObjectPanelImageOorVideoFrame.h"
#include "ObjectPanelImageRating/ObjectPanelImageRating.h"
#include "ObjectPanelImageShape/ObjectPanelImageShape.h"
#include "ObjectPanelImageYoutube/ObjectPanelImageYoutube.h"

namespace ControlCore {

namespace {

// Panel must be constructible from a page document and a note. Both are read from the context when
// the factory runs, not when it is registered, and a failed allocation gives null.
template <class Panel>
ObjectPanelGenerator::Factory factory() {
    return [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) Panel(c.pageDoc, c.note);
    };
}

}  // namespace

void registerImagePanels(ObjectPanelGenerator& generator) {
    // These five types share one panel class, but each gets its own table entry and can be
    // replaced separately.
    for (int type : {1, 2, 3, 5, 9}) generator.setFactory(type, factory<ObjectPanelImageBasic>());
    generator.setFactory(7, factory<ObjectPanelImageShape>());
    generator.setFactory(12, factory<ObjectPanelImageOorVideo>());
    generator.setFactory(13, factory<ObjectPanelImageOorVideoFrame>());
    generator.setFactory(14, factory<ObjectPanelImageYoutube>());
    generator.setFactory(16, factory<ObjectPanelImageRating>());
    // The crop panel also receives the panel manager of the request, which the template does not
    // pass.
    generator.setFactory(28, [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelImageCrop(c.pageDoc, c.note, c.panelManager);
    });
}

}  // namespace ControlCore
