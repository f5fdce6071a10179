#pragma once

// The object layer of one open note's editor: between the editor's windows and the objects of
// the page on the canvas, reached through the note's NoteHelper. It keeps the current objects
// (those a panel or menu acts on), answers questions about them and passes object events on to
// the editor's listeners. One per editor view, made when the view registers its listeners:
// construct binds it to the note, destruct takes down what it owns, and the destructor frees the
// rest. On a manager that is not constructed only the flags, the listener setters, closePanel
// and notifyObjectEvent act; the rest answers false, null or 0.
//
// UI thread only, but for the two multi-insertion flags, which the insertion worker reads.

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "ObjectManager/ObjectListener.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class List;
class ObjectBase;
class ObjectList;
class ObjectTextBox;
class OrviContextMenu;
class OrviControlBase;
class OrviView;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManagerImpl;

class ObjectManager {
public:
    // The most objects of a kind a page takes: text boxes; images and containers other than
    // voice tags, together; voice tags. Strokes are not limited.
    static constexpr int kMaxTextBoxes = 50;
    static constexpr int kMaxImagesAndContainers = 100;
    static constexpr int kMaxVoiceTags = 30;
    // A shape is this many page units on a side.
    static constexpr int kShapeSide = 400;
    // Pages are kept free this far above their bottom by captions and pasted text.
    static constexpr int kPageBottomMargin = 100;

    ObjectManager();
    virtual ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // ---- Life
    // Binds the manager to the note (not owned) with the editor's tag; makes the current and
    // main text box lists, the crop rectangle and the runtime manager. True; a second call
    // changes nothing.
    bool construct(int tag, NoteHelper* note);
    // Resets the panel connector's play state, releases what construct made and what the
    // bucket holds, the paste rectangles and the context menu, and clears the panel gate and
    // the event interface. The other listeners stay.
    void destruct();
    bool isConstructed() const;

    // ---- The note
    NoteHelper* getNote() const;
    Orvi::OrviView* getCanvasView() const;
    // The canvas size in page units; 0 without a note.
    int getNoteWidth() const;
    int getNoteHeight() const;
    Orvi::OrviControlBase* getCurrentControl() const;
    // Repaints the note's canvas view.
    void updateNote();
    // While held, the repaints updateNote asks for wait instead of painting; the last release
    // of nested holds says whether one waited, and leaves painting it to the caller (UI thread).
    void holdNoteUpdates();
    bool releaseNoteUpdates();

    // ---- Current objects
    // Replaces the current objects with the list's (or the one object); null empties them.
    void setCurrentObject(const Orvi::ObjectList* list);
    void setCurrentObject(const Orvi::ObjectBase* object);
    Orvi::ObjectList* getSelectedObjectList() const;
    Orvi::ObjectBase* getFirstOfCurrentObject() const;
    // Null for an index below 0 or at or above the count.
    Orvi::ObjectBase* getCurrentObject(int index) const;
    // Appends a new int (the caller deletes each) of every current object's type value in
    // order; false without current objects or a list.
    bool getObjectTypeList(Orvi::List* out) const;
    // The first current object's string for the key, copied into out (constructed or not);
    // false without current objects, key or out, and for an empty text.
    bool getObjectExtraDataString(const Orvi::String* key, Orvi::String* out) const;
    bool getObjectExtraDataString(const QString& key, QString* out) const;
    // The first current object's int for the key; 0 without current objects.
    int getObjectExtraDataInt(const Orvi::String* key) const;
    int getObjectExtraDataInt(const QString& key) const;
    // The object's string for the key; false for a null object or out, or no such string.
    bool getExtraDataStringOf(const Orvi::ObjectBase* object, const QString& key,
                              QString* out) const;
    // A current image that keeps its ratio: a line shape, a video, a video frame or a web video.
    bool findKeepRatioObject() const;
    // A current image that is a line shape (by its shape type or its shape file).
    bool isIncludeLineObject() const;

    // ---- Flags
    bool getMultiInsertStatus() const;
    void setMultiInsertStatus(bool status);
    bool getMultiInsertForceStop() const;
    void setMultiInsertForceStop(bool stop);
    bool isCloseObject() const;
    void setCloseObject(bool isClose);
    bool isCropMode() const;
    void setMainTextBoxRect(Orvi::RectF rect);
    Orvi::RectF getMainTextBoxRect() const;

    // ---- Listeners (stored, not owned, not checked)
    void setOnPanelListener(ObjectListener::PanelUiInterface* listener);
    ObjectListener::PanelUiInterface* getPanelUiInterface() const;
    void setOnPanelChangeListener(ObjectListener::ObjectPanelGate* listener);
    void setOnContextMenuVisible(ObjectListener::OnContextMenuVisible* listener);
    void setOnPlayVideo(ObjectListener::OnPlayVideo* listener);
    void setOnPlayYoutube(ObjectListener::OnPlayYoutube* listener);
    void setOnScreenRectListener(ObjectListener::OnScreenRectListener* listener);
    void setOnProgressUpdateListener(ObjectListener::OnProgressUpdate* listener);
    void setOnClearClipboardVideo(ObjectListener::OnClearClipboardListener* listener);
    void setObjectEventInterface(ObjectListener::ObjectEventInterface* listener);
    ObjectListener::OnPlayVideo* getOnPlayVideo() const;
    ObjectListener::OnPlayYoutube* getOnPlayYoutube() const;
    ObjectListener::OnScreenRectListener* getOnScreenRectListener() const;
    ObjectListener::OnProgressUpdate* getOnProgressUpdateListener() const;
    ObjectListener::OnClearClipboardListener* getOnClearClipboardListener() const;

    // ---- Events, panels and menus
    void notifyObjectEvent(int code, int argument, void* data);
    // The panel gate clears its panel (not forced); without a gate, unloadOor.
    void closePanel();
    void unloadOor();
    void fitPanel();
    // Tells the context-menu listener; hiding also hides the last context menu.
    void setVisibleContextMenu(bool visible);
    // A context menu over the note's canvas with the items (which must outlive it); the manager
    // owns it until the next one, destruct or its end. Null without a note.
    Orvi::OrviContextMenu* createContextMenu(Orvi::List* items);

    // ---- Admission and insertion on the current page (the page the canvas shows)
    // Admits the object: refused, with object event 256 carrying a pointer to the limit, when
    // its kind is at its limit on the page, and then nothing is appended and the caller still
    // owns (and deletes) it. Otherwise closes the panel, appends it (the page owns it), selects
    // it (a voice tag pans the view to (0, 0) instead; while a multi-insertion runs, only with
    // select) and repaints. False also without a page or object, or when the page does not
    // take it.
    bool update(Orvi::ObjectBase* object, bool select = true);
    // Admits the list's objects in order, counting each admitted one; the refused stay in the
    // list, the caller's. When the lowest appended object ends more than the default page's
    // long side (1920 at start-up) below the pan position the view pans to it instead of selecting.
    // False, after event 256 with the last refused object's limit, when any was refused.
    bool update(Orvi::ObjectList* list, bool select = true);
    // The placement area of the editor's client rectangle: from (0, 0), its size, cut to the
    // part of the view the zoomed canvas covers. A negative size counts as 0.
    Orvi::Rect getNoteClientRect(Orvi::Rect clientRect);
    // An image of the bitmap (copied; the caller keeps it) at the view rectangle, with "Type",
    // "FilePath" and "BorderType" 0, made current and admitted. False, with nothing current,
    // when refused.
    bool createImageObject(Orvi::RectF viewRect, const Orvi::Bitmap* bitmap,
                           const Orvi::String* filePath, int type, bool select);
    // A picture made ready off the UI thread: the bitmap encoded by BitmapFactory::SaveBitmap
    // at quality 100 into a scratch file made for one image (what the bitmap form stores), and
    // that file decoded by BitmapFactory::CreateBitmap (what the note's copy shows).
    struct PreparedPicture {
        const Orvi::String* file = nullptr;
        const Orvi::Bitmap* decoded = nullptr;
        // Set when the new image took the file and the bitmap over; else both stay the caller's.
        bool taken = false;
    };
    // The same with the bitmap's prepared picture, so that neither its encoding nor its decoding
    // runs on the UI thread: the image adopts the file (moved into the note) and shows the
    // decoded bitmap. Without one, or when the image cannot take it, the bitmap is encoded here.
    bool createImageObject(Orvi::RectF viewRect, const Orvi::Bitmap* bitmap,
                           PreparedPicture* prepared, const Orvi::String* filePath, int type,
                           bool select);
    // A picture from a file, decoded at most 720 pixels on its longer side, centred.
    void insertImage(const Orvi::String* filePath, Orvi::Rect clientRect, int type);
    void insertImage(const QString& filePath, Orvi::Rect clientRect, int type);
    // A picture from a decoded bitmap (the clipboard's); the bitmap stays the caller's.
    void insertImage(const Orvi::String* filePath, const Orvi::Bitmap* bitmap,
                     Orvi::Rect clientRect, int type);
    // Pictures in a cascade from a list of Orvi::String* paths, or of Orvi::Bitmap* bitmaps
    // (the caller's) with their paths, reporting progress after each picture. The force-stop
    // flag is read before each entry. On the UI thread; MultiImageInsertion decodes on a worker.
    void insertImage(const Orvi::List* filePaths, Orvi::Rect clientRect, int type);
    void insertImage(const Orvi::List* bitmaps, const Orvi::List* filePaths, Orvi::Rect clientRect,
                     int type);
    void insertImage(const QStringList& filePaths, Orvi::Rect clientRect, int type);
    // A map capture with its geo data and, below it, a caption of the address.
    void insertMapImage(const Orvi::String* filePath, const Orvi::String* geoData,
                        Orvi::Rect clientRect, int type, const Orvi::String* address);
    void insertMapImage(const QString& filePath, const QString& geoData, Orvi::Rect clientRect,
                        int type, const QString& address);
    // A kShapeSide square shape centred on the canvas, whatever the client rectangle; preload is
    // only logged.
    void insertShapeImage(const Orvi::String* shapePath, int preload, Orvi::Rect clientRect,
                          int type);
    void insertShapeImage(const QString& shapePath, int preload, Orvi::Rect clientRect, int type);
    // A video shown by its thumbnail (the caller's). Nothing, logged, for a path that is not a
    // local regular file (ObjectUtil::checkVideoPath) or without a thumbnail.
    void insertVideo(const Orvi::String* videoPath, const Orvi::Bitmap* thumbnail,
                     Orvi::Rect clientRect, int type);
    void insertVideo(const QString& videoPath, const Orvi::Bitmap* thumbnail, Orvi::Rect clientRect,
                     int type);
    // A web video showing the picture (the caller's), placed by the size of the thumbnail file.
    // Nothing, logged, for an id ObjectUtil::checkWebVideoId refuses, a thumbnail that does not
    // decode or no picture.
    void insertYoutube(const Orvi::String* videoId, const Orvi::String* thumbnailPath,
                       const Orvi::Bitmap* picture, Orvi::Rect clientRect, int type);
    void insertYoutube(const QString& videoId, const QString& thumbnailPath,
                       const Orvi::Bitmap* picture, Orvi::Rect clientRect, int type);
    // Gives the box the canvas's current text setting where it has none: spans when it has none
    // or an empty list, paragraphs only when it has no list at all.
    void applyTextSetting(Orvi::ObjectTextBox* box);
    // Fits the box's height to its text (to one line when it has none), keeping it
    // kPageBottomMargin above the page bottom and never above its top, and sets its maximum size
    // to its width and the room left down to that margin (at least 0). The new height.
    float fitCaptionHeight(Orvi::ObjectTextBox* box);

    // ---- Text boxes and voice tags
    // A one-line text box at the tapped view position, as wide as the placement area less the
    // right margin, kept 30 view pixels from the area's right edge. Nothing when the area and
    // the point make no room for text. The last value is not used.
    void insertText(int x, int y, float rightMargin, Orvi::Rect clientRect, int unused = 0);
    // The text (a paste) as a new text box in the placement area, its height fitted to the text
    // and kept kPageBottomMargin above the page bottom. A box keeps at most
    // Orvi::ObjectTextBox::MAX_TEXT_LENGTH units of it.
    void insertTextString(const Orvi::String* text, Orvi::Rect clientRect);
    void insertTextString(const QString& text, Orvi::Rect clientRect);
    // The main text box's rectangle in page units: (left, top, canvas width - left, top +
    // height). The third value is not used.
    void setMainTextBoxRect(float left, float top, float unused, float height);
    // The current page's text boxes marked "MainTextbox", ordered by that value (stably, so
    // equal values keep page order). The list is the manager's, refilled by the next call;
    // null on a manager that is not constructed.
    Orvi::ObjectList* getMainTextBoxList();
    // A new main text box at the main text box rectangle, current and marked; false when the
    // page refuses it.
    bool createMainTextBox(bool select);
    // Opens the main text box for typing, making one when the page has none.
    void openMainTextBox();
    // Opens the page's main text box (the one marked "ModifiedTextbox", else the first marked
    // "MainTextbox" in page order) in an editable text-box control on the canvas view.
    void editMainTextBox();
    // Sets "MainTextbox" to 1; nothing for null.
    void markMainTextBox(Orvi::ObjectBase* object);
    // A voice tag at (x, y) (x in unscaled units, y in page units) for the recorded memo: a
    // container of the background (stretched by the rectangle), the icon and the title. The
    // bitmaps stay the caller's.
    void insertVoiceTag(const Orvi::Bitmap* icon, const Orvi::String* title,
                        const Orvi::String* filePath, int time, int x, int y,
                        const Orvi::Bitmap* background, Orvi::Rect backgroundStretch);

    // The parts of a voice tag at (x, y) for the page ratio and the measured title width, with
    // the title cut to 542 * ratio (truncated) and the background and container shrunk by as
    // much. A ratio that is not finite or not above 0 counts as 1.
    struct VoiceTagGeometry {
        Orvi::RectF background;
        Orvi::RectF icon;
        Orvi::RectF title;
        Orvi::RectF container;
        float marginLeft, marginTop, marginRight, marginBottom;
        float fontSize;
        float lineSpacing;
    };
    static VoiceTagGeometry voiceTagGeometry(int x, int y, float ratio, int titleWidth);
    // The measured title width: the title's width in the voice-tag label font plus 25,
    // truncated.
    static int voiceTagTitleWidth(const Orvi::String* title);

    // ---- Objects on the current page: hit tests, selection, media, order, crop and paste
    // Positions are view pixels (x, y), converted to page units through the note's canvas; the
    // found objects are scanned from the topmost down. Filters are PageDoc's (1 stroke, 2 text
    // box, 4 image, 8 container). To refresh is to repaint the note's canvas view (updateNote).

    // The topmost image at the point that is a video, a video frame or a web video; null when
    // none.
    Orvi::ObjectBase* isSelectedVideo(float x, float y);
    // The topmost voice tag at the point: its "filePath" as stored is appended to path and its
    // "time", in decimal, to time (each constructed first when it is not). False when none.
    bool isSelectedVoiceTag(float x, float y, Orvi::String* path, Orvi::String* time);
    bool isSelectedVoiceTag(float x, float y, QString* path, QString* time);
    // The topmost text box of type 17 at the point; null when none.
    Orvi::ObjectBase* isSelectedTextBox(float x, float y);
    // That box's text (the box's own); null when there is none.
    const Orvi::String* getTextBoxTextAt(float x, float y);
    // Any text box at the point.
    bool isFindTextObject(float x, float y);
    // Any object at the point; false without a page.
    bool isFindObject(float x, float y);
    // The side of a text box's more button, the square at its bottom-right corner that shows
    // when the text does not fit; a box kMoreButtonSide or less on a side has none.
    static constexpr int kMoreButtonSide = 40;
    // Whether the point lies strictly inside the more button of an overflowing text box.
    bool isMoreButtonDown(float x, float y);

    // Closes the panel and selects the topmost object of the page; nothing on an empty page.
    void selectFirstObjectInCurrentPageDoc();
    // Closes the panel and selects every object of the page.
    void getObjectListInCurrentPageDoc();
    // The page's objects, hidden ones included; 0 without a page.
    int getObjectCount();
    // The first object of the page, in page order, of that type value; null when none.
    Orvi::ObjectBase* getObject(int type);
    void removeObject(Orvi::ObjectBase* object);
    void removeSelectedObject();
    // Selects the first occurrence of the text inside the text box, in an editable text-box
    // control; false for an object that is no text box or does not hold the text, or when the
    // canvas shows no control.
    bool selectTextFromHypertext(Orvi::ObjectBase* object, const Orvi::String* text);
    bool selectTextFromHypertext(Orvi::ObjectBase* object, const QString& text);

    // The editor's tap on a video or web video: made current, its panel shown, the control's
    // context menu hidden, and played.
    void openMediaObject(Orvi::ObjectBase* object);
    // Asks the play listener to play the object over its rectangle in the view. A video's
    // "VideoPath" (extra data, else run-time data) is handed on only when it names a local
    // regular file, a web video's "YoutubeID" only when it is a valid id; otherwise nothing
    // plays (logged).
    void playVideo(Orvi::ObjectBase* object);
    void playYoutube(Orvi::ObjectBase* object);
    // The first current object's rectangle in view pixels, moved as the view centres a canvas
    // narrower or lower than its window; all zero without current objects.
    Orvi::RectF getResizeObjectRectInCanvas();

    // The four z-order moves of the listed objects (nothing for null or an empty list).
    // sendToBack and bringToFront move each object in list order to the bottom or the top and
    // stop at one already there; they refresh when anything moved. sendBackward and
    // bringForawrd move each object one place, in page order, so that the listed objects keep
    // their order among themselves; one blocked at the end (or by a blocked listed neighbour)
    // stays.
    void sendToBack(Orvi::ObjectList* objectList);
    void bringToFront(Orvi::ObjectList* objectList);
    void sendBackward(Orvi::ObjectList* objectList);
    void bringForawrd(Orvi::ObjectList* objectList);

    // Crop mode of an image panel. setCropObject turns crop mode on, keeping the stored object
    // when given null; completeCrop turns it off and selects the stored object.
    void setCropObject(Orvi::ObjectBase* object);
    void setCropRect(const Orvi::RectF* rect);
    Orvi::ObjectBase* getCropObject() const;
    Orvi::RectF* getCropRect() const;
    bool isCropStateFirst() const;
    void setCropStateFirst(bool first);
    // Shows the crop panel (type 28) over the crop rectangle.
    void showCropMenu();
    void completeCrop();

    // Pastes the objects centred as a group on the middle of the visible part of the client
    // rectangle, keeping their arrangement, then admits them (update with select). Objects whose
    // rectangle is not finite or reaches beyond the int range, here or once placed, are left out
    // and stay the list's. Shapes get their line ends inset by the line margin, in their extra
    // data and in the run-time data the renderer reads. The placed rectangles stay readable
    // until the next paste or destruct.
    void pasteObject(Orvi::Rect clientRect, Orvi::ObjectList* objects);
    // The placed rectangles of the last paste (Orvi::Rect*, the manager's), one per pasted
    // object in list order; null before the first.
    const Orvi::List* getPasteRectList() const;

    // ---- Lists handed over by other parts (null allowed; the list itself is deleted)
    // Deletes every object of the list.
    static void releaseObjectList(Orvi::ObjectList* list);
    // Leaves the bitmaps alone.
    static void releaseBitmapList(Orvi::List* list);
    // Deletes every Orvi::Rect of the list.
    static void releaseRectList(Orvi::List* list);

private:
    std::unique_ptr<ObjectManagerImpl> m_impl;
};

}  // namespace ControlCore
