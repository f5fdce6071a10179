#pragma once

// The object panels of one text box. ObjectPanelText is the base of every text panel: the
// engine's text-box control (which edits the text itself) with the note, the manager's two
// listeners and the text-box properties the property panes change. Colour, size, font,
// direction, alignment, line spacing and indent go through the control's text setting (read,
// changed and handed back); style, fill, border and the box's size go straight to the object.
// Getters read the bound object: its own attributes or its paragraph records.
//
// The leaves: ObjectPanelTextBasic (an ordinary text box), ObjectPanelTextExpansion (the date
// and time texts, which take a picked date or time) and ObjectPanelTextAccount (a box that is
// emptied and put into editing as soon as the panel takes it).
//
// Made by the panel generator, which owns them. UI thread only.

#include <memory>

#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/OrviControlTextBox.h"

namespace Orvi {
class MotionEvent;
class ObjectTextBox;
class PageDoc;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManager;

class ObjectPanelText : public Orvi::OrviControlTextBox, public ObjectPanelBinding {
public:
    ObjectPanelText(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelText() override;

    void setOnMenuSelected(ObjectPanelListener::OnMenuSelected* listener) override;
    void setOnControlSizeChanged(ObjectPanelListener::OnControlSizeChanged* listener) override;
    NoteHelper* getNote() const;

    // Engine events.
    void OnSizeChanged(int w, int h, int oldw, int oldh) override;
    bool Construct() override;
    void OnMenuSelected(int itemId) override;
    // A pen-up hides the context menu before the engine sees it.
    bool OnTouchEvent(Orvi::MotionEvent* event) override;
    // Only while touch is enabled.
    void Close() override;
    // Always true.
    bool SetControlObject(Orvi::ObjectTextBox* object) override;

    void onDeselect() override = 0;
    // Getters answer 0, null or -1 without a bound object; setters change nothing then.
    virtual int getTextColor();
    virtual void setTextColor(int color);
    // Style bits: 1 bold, 2 italic, 4 underline. On sets the bits unless all are set already;
    // off clears them only when all are set.
    virtual int getTextStyle();
    virtual void setTextStyle(int style, bool on);
    // A size that is not finite or not above 0 is refused.
    virtual float getTextSize();
    virtual void setTextSize(float size);
    // The display name of the box's font (owned by the program's font table); null when the
    // table does not know the stored key. Setting stores the key of a known display name.
    virtual Orvi::String* getTextFont();
    virtual void setTextFont(Orvi::String* displayName);
    virtual int getStringDirection();
    virtual void setStringDirection(int direction);
    // The first alignment record's value; -1 when there is none.
    virtual int getTextAlign();
    virtual void setTextAlign(int align);
    // The last line-spacing record's spacing (0 when none) and mode (-1 when none). A spacing
    // that is not finite or not above 0 is refused.
    virtual float getTextLineSpacing();
    virtual void setTextLineSpacing(float spacing, int type);
    virtual int getTextLineSpacingMode();
    virtual void setTextLineSpacingMode(int type);
    // The first indent record's value; -1 when there is none.
    virtual int getTextLineIndent();
    virtual void setTextLineIndent(int indent);
    virtual void setFill(int color);
    virtual int getFill();
    // Width in tenths, clamped to 0 .. 100, stored in page units at the page ratio.
    virtual void setBorderWidth(float width, float pageWidthRatio);
    // The colour only; a box without border stays without one.
    virtual void setBorderColor(int color);
    virtual int getObjectCount();
    virtual int getObjectIndex();
    // Resizes the box about its centre in whole units and stops it fitting its height to the
    // text. A size that is not finite, not above 0 or beyond the int range is refused.
    virtual void setTextRect(float width, float height);
    // A picked date or time; nothing here.
    virtual void setDate(Orvi::String* part1, Orvi::String* part2, Orvi::String* part3,
                         Orvi::String* part4, int count, Orvi::String* text);
    virtual void setTime(Orvi::String* text, Orvi::String* second, int hour, int minute);
    virtual void setBorderNone();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelTextBasic : public ObjectPanelText {
public:
    ObjectPanelTextBasic(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelTextBasic() override;
    bool Construct() override;
    void onDeselect() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelTextExpansion : public ObjectPanelText {
public:
    ObjectPanelTextExpansion(Orvi::PageDoc* pageDoc, NoteHelper* note);
    ~ObjectPanelTextExpansion() override;
    bool Construct() override;
    bool SetControlObject(Orvi::ObjectTextBox* object) override;
    void onDeselect() override;
    // The full date text becomes the box's text; the parts are not used.
    void setDate(Orvi::String* part1, Orvi::String* part2, Orvi::String* part3, Orvi::String* part4,
                 int count, Orvi::String* text) override;
    // The time text becomes the box's text; "HOUR" and "MINUTE" keep hour and minute.
    void setTime(Orvi::String* text, Orvi::String* second, int hour, int minute) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class ObjectPanelTextAccount : public ObjectPanelText {
public:
    // The object manager is not used.
    ObjectPanelTextAccount(Orvi::PageDoc* pageDoc, NoteHelper* note, ObjectManager* objectManager);
    ~ObjectPanelTextAccount() override;
    bool Construct() override;
    void Close() override;
    // Empties a box that holds text (one step the note can undo) and starts editing.
    bool SetControlObject(Orvi::ObjectTextBox* object) override;
    void onDeselect() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ControlCore
