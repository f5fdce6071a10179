/*
 * Lets a text box view drive its TextView through flat C functions. Each native_textboxview
 * function forwards to the TextViewGlue function of the same verb, which checks the pointers it
 * needs and then calls the TextView. The view is the handle itself and holds all the state. init
 * only allocates it, construct must follow before use, and finalize deletes it.
 */
#include "Glue/TextViewGlue.h"

#include <new>

#include "Text/TextView/TextView.h"
#include "Util/EngineLog.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"
#include "orvi/TextBoxViewEntryPoints.h"

namespace Orvi {

namespace {

constexpr FailSite kFail{"[OrviSDK-engine] ", 0};

// Needs a parameter called view in the enclosing function and returns value from it, so it does
// not fit a void function. __func__ names the caller: a null view in measure is reported as
// "measure: no text view".
#define VIEW_OR(value)                                                                        \
    do {                                                                                      \
        if (!view)                                                                            \
            return ORVI_FAIL_AS((value), kFail, E_INVALID_ARG, "%s: no text view", __func__); \
    } while (0)

// The one item of an argument list, or false when the list holds another number of items.
bool SingleItem(const List* args, void** item) {
    // An empty list fails just as one with two items does, and item is then not written. A true
    // answer can still bring a null item, which callers have to test; args itself must not be
    // null.
    if (args->GetCount() != 1) return false;
    *item = args->Get(0);
    return true;
}

}  // namespace

namespace TextViewGlue {

TextView* init() {
    TextView* view = new (std::nothrow) TextView;
    if (!view) ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return view;
}

void finalize(TextView* view) {
    // A null view is accepted, as delete ignores it.
    delete view;
}

bool construct(TextView* view) {
    VIEW_OR(false);
    return view->Construct();
}

bool setBitmap(TextView* view, Bitmap* bitmap) {
    VIEW_OR(false);
    return view->SetBitmap(bitmap);
}

bool measure(TextView* view, int width) {
    VIEW_OR(false);
    return view->Measure(width, false);
}

int getLineCount(TextView* view) {
    VIEW_OR(0);
    return view->GetLineCount();
}

int getHeight(TextView* view) {
    VIEW_OR(0);
    return view->GetHeight();
}

// True means that out was filled. The line number is passed on unchecked, so the answer does not
// confirm that such a line exists.
bool getLinePosition(TextView* view, int line, PointF* out) {
    VIEW_OR(false);
    if (!out) return ORVI_FAIL(kFail, E_INVALID_ARG, "getLinePosition: no point to fill");
    *out = view->GetLinePosition(line);
    return true;
}

bool getTextRect(TextView* view, int index, RectF* out) {
    VIEW_OR(false);
    if (!out) return ORVI_FAIL(kFail, E_INVALID_ARG, "getTextRect: no rectangle to fill");
    *out = view->GetTextRect(index);
    return true;
}

int getLineStartIndex(TextView* view, int line) {
    VIEW_OR(0);
    return view->GetLineStartIndex(line);
}

int getLineEndIndex(TextView* view, int line) {
    VIEW_OR(0);
    return view->GetLineEndIndex(line);
}

bool setObjectText(TextView* view, ObjectTextBox* object) {
    VIEW_OR(false);
    return view->SetObjectText(object);
}

bool update(TextView* view) {
    VIEW_OR(false);
    return view->Update(false);
}

float getHintTextWidth(TextView* view) {
    VIEW_OR(0.0f);
    return view->GetHintTextWidth();
}

void setPan(TextView* view, float pan) {
    // Written out because VIEW_OR returns a value and this function has none to return.
    if (!view) {
        ORVI_FAIL(kFail, E_INVALID_ARG, "setPan: no text view");
        return;
    }
    view->SetPan(pan);
}

float getPan(TextView* view) {
    VIEW_OR(0.0f);
    return view->GetPan();
}

// False means no view or an argument list of the wrong shape. A missing list and an unknown id
// both count as done and answer true, so true does not prove that anything changed.
bool command(TextView* view, int id, List* args) {
    VIEW_OR(false);
    if (!args) return true;
    void* item = nullptr;
    switch (id) {
        case COMMAND_MARK_EDITED: {
            // A null item is refused here, while COMMAND_DISPLAY_INFO accepts one and does
            // nothing.
            if (!SingleItem(args, &item) || !item) return false;
            // The item is any page object; only a text box is marked.
            ObjectBase* object = static_cast<ObjectBase*>(item);
            // The void pointer was read back as ObjectBase, so the list must hold exactly that
            // base pointer. Objects of another type are left alone and still answer true.
            if (object->GetType() != ObjectBase::TYPE_TEXT_BOX) return true;
            if (ObjectTextBox* box = dynamic_cast<ObjectTextBox*>(object)) {
                const String* text = box->GetText();
                // The flag follows the present text: "abc" sets it, while an empty or missing text
                // clears it.
                box->SetTextBoxEdited(text && text->GetLength() > 0);
            }
            return true;
        }
        case COMMAND_DISPLAY_INFO:
            if (!SingleItem(args, &item)) return false;
            // The item points to the caller's int, which has to stay alive during the call.
            if (item) view->SetDisplayInfo(*static_cast<const int*>(item));
            return true;
        default:
            return true;
    }
}

}  // namespace TextViewGlue

}  // namespace Orvi

using namespace Orvi;

extern "C" {

// The entry points from here on add no checks of their own; a null view is dealt with in
// TextViewGlue.
TextView* native_textboxview_init() {
    return TextViewGlue::init();
}

TextView* native_textboxview_finalize(TextView* view) {
    TextViewGlue::finalize(view);
    return view;
}

bool native_textboxview_construct(TextView* view) {
    return TextViewGlue::construct(view);
}

bool native_textboxview_setbitmap(TextView* view, Bitmap* bitmap) {
    return TextViewGlue::setBitmap(view, bitmap);
}

bool native_textboxview_measure(TextView* view, int width) {
    return TextViewGlue::measure(view, width);
}

int native_textboxview_getlinecount(TextView* view) {
    return TextViewGlue::getLineCount(view);
}

int native_textboxview_getheight(TextView* view) {
    return TextViewGlue::getHeight(view);
}

bool native_textboxview_getlineposition(TextView* view, int line, PointF* out) {
    return TextViewGlue::getLinePosition(view, line, out);
}

bool native_textboxview_gettextrect(TextView* view, int index, RectF* out) {
    return TextViewGlue::getTextRect(view, index, out);
}

int native_textboxview_getlinestartindex(TextView* view, int line) {
    return TextViewGlue::getLineStartIndex(view, line);
}

int native_textboxview_getlineendindex(TextView* view, int line) {
    return TextViewGlue::getLineEndIndex(view, line);
}

bool native_textboxview_setobjecttext(TextView* view, ObjectTextBox* object) {
    return TextViewGlue::setObjectText(view, object);
}

bool native_textboxview_update(TextView* view) {
    return TextViewGlue::update(view);
}

float native_textboxview_gethinttextwidth(TextView* view) {
    return TextViewGlue::getHintTextWidth(view);
}

TextView* native_textboxview_setpan(TextView* view, float pan) {
    // The view comes back as it was given, null included, so the result does not tell whether the
    // pan was set.
    TextViewGlue::setPan(view, pan);
    return view;
}

float native_textboxview_getpan(TextView* view) {
    return TextViewGlue::getPan(view);
}

bool native_textboxview_command(TextView* view, int id, List* args) {
    return TextViewGlue::command(view, id, args);
}

}  // extern "C"
