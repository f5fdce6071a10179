// The page history listener's default notifications: each does nothing.
#include "orvi/HistoryEventListener.h"

namespace Orvi {

HistoryEventListener::~HistoryEventListener() = default;

void HistoryEventListener::OnCommit(PageDoc*) {}

void HistoryEventListener::OnUndoable(PageDoc*, bool) {}

void HistoryEventListener::OnRedoable(PageDoc*, bool) {}

}  // namespace Orvi
