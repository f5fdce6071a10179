#pragma once

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class List;
class ObjectTextBox;
class TextView;
}  // namespace Orvi

// The text box window's way to its text layout, bound by name by the program as well: a text
// view handle made by native_textboxview_init and destroyed by native_textboxview_finalize.
// Until native_textboxview_construct succeeds the view has no layout and every query answers
// 0, false or an empty point or rectangle. A null view, or a null out-pointer, is refused with
// E_INVALID_ARG and the neutral answer (false, 0, null), also for the two queries that
// otherwise always answer true.
extern "C" {

// Null when memory runs out.
ORVI_EXPORT Orvi::TextView* native_textboxview_init();
// Destroys the view with its layout (null is ignored); the result is the argument.
ORVI_EXPORT Orvi::TextView* native_textboxview_finalize(Orvi::TextView* view);
// E_ALREADY_INIT for a view that has its layout already.
ORVI_EXPORT bool native_textboxview_construct(Orvi::TextView* view);
ORVI_EXPORT bool native_textboxview_setbitmap(Orvi::TextView* view, Orvi::Bitmap* bitmap);
// Lays the text out for the width (in the text box's own fonts).
ORVI_EXPORT bool native_textboxview_measure(Orvi::TextView* view, int width);
ORVI_EXPORT int native_textboxview_getlinecount(Orvi::TextView* view);
ORVI_EXPORT int native_textboxview_getheight(Orvi::TextView* view);
// Write the line's position or the character's rectangle into out and answer true; (-1, -1)
// for a line outside the layout, an all-zero rectangle for an index outside the text.
ORVI_EXPORT bool native_textboxview_getlineposition(Orvi::TextView* view, int line,
                                                    Orvi::PointF* out);
ORVI_EXPORT bool native_textboxview_gettextrect(Orvi::TextView* view, int index, Orvi::RectF* out);
ORVI_EXPORT int native_textboxview_getlinestartindex(Orvi::TextView* view, int line);
ORVI_EXPORT int native_textboxview_getlineendindex(Orvi::TextView* view, int line);
ORVI_EXPORT bool native_textboxview_setobjecttext(Orvi::TextView* view,
                                                  Orvi::ObjectTextBox* object);
// Draws the laid-out text into the bitmap.
ORVI_EXPORT bool native_textboxview_update(Orvi::TextView* view);
ORVI_EXPORT float native_textboxview_gethinttextwidth(Orvi::TextView* view);
// The result is the view and carries no meaning.
ORVI_EXPORT Orvi::TextView* native_textboxview_setpan(Orvi::TextView* view, float pan);
ORVI_EXPORT float native_textboxview_getpan(Orvi::TextView* view);
// id 0 with one object: a text box is marked edited exactly when it has text (other objects
// are left alone); false unless the list holds exactly one non-null item.
// id 1 with one item, a pointer to the shorter screen side in pixels (sizes the corner
// markers); a null item is skipped; false unless the list holds exactly one item.
// Any other id, or a null list: nothing, true.
ORVI_EXPORT bool native_textboxview_command(Orvi::TextView* view, int id, Orvi::List* args);

}  // extern "C"
