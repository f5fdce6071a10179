#pragma once

#include "orvi/Geometry.h"

namespace Orvi {

class Bitmap;
class List;
class ObjectTextBox;
class TextView;

// What each native_textboxview_ entry point calls: creates, destroys or forwards to a text view,
// copying results into the caller's records. A null view (or a null out-pointer) is refused with
// E_INVALID_ARG and the neutral answer (false, 0); nothing here crashes on one.
namespace TextViewGlue {

// A text view without layout; null when memory runs out.
TextView* init();
// Deletes the view with its layout; null is ignored.
void finalize(TextView* view);
bool construct(TextView* view);
bool setBitmap(TextView* view, Bitmap* bitmap);
// Measure(width, false).
bool measure(TextView* view, int width);
int getLineCount(TextView* view);
int getHeight(TextView* view);
// Copy the view's answer into out and return true (also for a view without layout).
bool getLinePosition(TextView* view, int line, PointF* out);
bool getTextRect(TextView* view, int index, RectF* out);
int getLineStartIndex(TextView* view, int line);
int getLineEndIndex(TextView* view, int line);
bool setObjectText(TextView* view, ObjectTextBox* object);
// Update(false).
bool update(TextView* view);
float getHintTextWidth(TextView* view);
void setPan(TextView* view, float pan);
float getPan(TextView* view);

// The editor's two numbered commands:
// 0: args holds exactly one non-null object; a text box among them is marked edited exactly
//    when it has text. Other kinds of object are left alone.
// 1: args holds exactly one item, a pointer to the display value (the shorter screen side in
//    pixels) handed to the view's SetDisplayInfo; a null item is skipped.
// Wrong argument lists give false; any other id, or a null list, does nothing and gives true.
enum Command : int {
    COMMAND_MARK_EDITED = 0,
    COMMAND_DISPLAY_INFO = 1,
};
bool command(TextView* view, int id, List* args);

}  // namespace TextViewGlue

}  // namespace Orvi
