/*
 * Fills a generator's table with functions that build text, voice-tag, date and schedule panels,
 * each under an object type number. Registration builds no panel: a stored function takes the
 * page, the note and, for one type, the object manager from the Context at the time it is called.
 */
#include "ObjectPanelGenerator/TextPanelFactories.h"

#include <new>

#include "ObjectPanelContainerDate/ObjectPanelContainerDate.h"
#include "ObjectPanelContainerSchedule/ObjectPanelContainerSchedule.h"
#include "ObjectPanelContainerVoiceTag/ObjectPanelContainerVoiceTag.h"
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"
#include "ObjectPanelText/ObjectPanelText.h"

namespace ControlCore {

namespace {

template <class Panel>
ObjectPanelGenerator::Factory pageAndNote() {
    return [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        // When memory for the panel runs out, nothrow new answers null, so whoever calls the
        // factory has to be ready for a null control.
        return new (std::nothrow) Panel(c.pageDoc, c.note);
    };
}

}  // namespace

void registerTextAndDatePanels(ObjectPanelGenerator& generator) {
    generator.setFactory(17, pageAndNote<ObjectPanelTextBasic>());
    for (int type : {18, 19, 20, 21})
        generator.setFactory(type, pageAndNote<ObjectPanelTextExpansion>());
    generator.setFactory(33, [](const ObjectPanelGenerator::Context& c) -> Orvi::OrviControlBase* {
        return new (std::nothrow) ObjectPanelTextAccount(c.pageDoc, c.note, c.objectManager);
    });
    generator.setFactory(23, pageAndNote<ObjectPanelContainerVoiceTag>());
    generator.setFactory(25, pageAndNote<ObjectPanelContainerDate>());
    generator.setFactory(30, pageAndNote<ObjectPanelContainerScheduleDay>());
    generator.setFactory(31, pageAndNote<ObjectPanelContainerSchedule>());
    generator.setFactory(32, pageAndNote<ObjectPanelContainerScheduleCalendar>());
}

}  // namespace ControlCore
