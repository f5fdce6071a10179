#pragma once

// The one object through which the program talks to the on-canvas panel of a note's current
// selection. It does not make panels: the panel connector tells it which panel is active under
// which kind. It holds the context-menu items the connector made for the panel and dispatches a
// chosen one (the object layer's share: delete, order, crop, play), answers the object layer's
// requests to close, fit, show and hide the panel, and passes panel events on to the UI.
//
// One per note editor view, owned by the connector. Panels, items and the object manager are
// not owned. A panel the generator releases is forgotten here (forgetPanel) before it goes.
// UI thread only.

#include <QString>
#include <memory>

#include "ObjectManager/ObjectListener.h"
#include "ObjectPanelListener/ObjectPanelListener.h"
#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {
class Bitmap;
class ObjectBase;
class OrviContextMenuItemInfo;
class List;
class OrviControlBase;
class String;
}  // namespace Orvi

namespace ControlCore {

class NoteHelper;
class ObjectManager;
class ObjectPanelManagerImpl;

class ObjectPanelManager : public ObjectListener::OnContextMenuVisible,
                           public ObjectListener::ObjectPanelGate,
                           public ObjectPanelListener::OnMenuSelected,
                           public ObjectPanelListener::OnControlSizeChanged {
public:
    explicit ObjectPanelManager(NoteHelper* note);
    ~ObjectPanelManager() override;
    ObjectPanelManager(const ObjectPanelManager&) = delete;
    ObjectPanelManager& operator=(const ObjectPanelManager&) = delete;

    // ---- Construction and binding
    bool construct();
    // (getNote and the panel calls marked so are exported: the program's web-page plug-in makes
    // them from the program.)
    ORVI_EXPORT NoteHelper* getNote() const;
    void setOnControlSizeChangeListener(ObjectPanelListener::ObjectPanelOnCotrolSizeChanged* l);
    void setOnImageFilePathListener(ObjectPanelListener::ObjectPanelOnImageFilePathListener* l);
    ObjectPanelListener::ObjectPanelOnImageFilePathListener* getOnImageFilePathListener() const;
    void setOnSelectedContextMenu(ObjectPanelListener::ObjectPanelOnMenuSelected* listener);
    // Stores the object manager (null is ignored) and registers with it.
    void setObjectManager(ObjectManager* objectManager);
    ObjectManager* getObjectManager() const;
    void initListener();

    // ---- Panel registration: the panel becomes the current one and the kind's; it gets this
    // manager as its menu listener and, but for the paste panel, its size listener.
    void setImageObjectPanel(Orvi::OrviControlBase* panel);
    void setTextObjectPanel(Orvi::OrviControlBase* panel);
    void setStrokeObjectPanel(Orvi::OrviControlBase* panel);
    void setListObjectPanel(Orvi::OrviControlBase* panel);
    void setContainerObjectPanel(Orvi::OrviControlBase* panel);
    void setPasteObjectPanel(Orvi::OrviControlBase* panel);
    Orvi::OrviControlBase* getCurrentPanel() const;
    Orvi::OrviControlBase* getImagePanel() const;
    Orvi::OrviControlBase* getTextPanel() const;
    Orvi::OrviControlBase* getStrokePanel() const;
    Orvi::OrviControlBase* getListPanel() const;
    Orvi::OrviControlBase* getContainerPanel() const;
    Orvi::OrviControlBase* getPastePanel() const;
    // Clears every reference to the panel, the current one too (the generator is about to
    // delete it).
    void forgetPanel(const Orvi::OrviControlBase* panel);
    // The source copy the active image panel last took, for a preview worker to filter; null
    // while none is published. Any thread; the snapshot stays valid while it is held.
    std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const;

    // ---- The object layer's and the panels' calls
    void onContextMenuVisible(bool visible) override;
    void onClearPanel(bool forceClose) override;
    void onFitPanel() override;
    void onFitPanel2() override;
    void onFitPanel(int ignored);
    void onImageMenuSelected(int id) override;
    void onTextMenuSelected(int id) override;
    void onStrokeMenuSelected(int id) override;
    void onListMenuSelected(int id) override;
    void onContainerMenuSelected(int id) override;
    void onPasteMenuSelected(int id) override;
    void onControlSizeChanged(Orvi::RectF rect) override;

    // ---- Panel state
    void showObjectPanel();
    ORVI_EXPORT void hideObjectPanel();
    ORVI_EXPORT void setPanelStyle(int style);
    bool isEnableTouch() const;
    void forceCloseObjectPanel();
    ORVI_EXPORT void closeObjectPanel();
    void deselectObjectPanel();
    void clear();
    // The current panel's objects to the top or the bottom of the page order.
    void setBringToFront();
    void setSendToBack();

    // ---- Crop relays (nothing, null or false without an object manager)
    Orvi::ObjectBase* getCropObject() const;
    Orvi::RectF* getCropRectInObjectManager() const;
    bool isCropMode() const;
    void completeCrop();
    bool isCropStateFirst() const;
    void setCropStateFirst(bool first);
    void setVisibleContextMenu(bool visible);
    // Nothing without an image panel.
    void setCropRect(float left, float top, float right, float bottom, float rotation);

    // ---- Context-menu items (registered in menu order; the UI owns them)
    void setContextualCopyName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCutName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualDeleteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualVoiceTagDeleteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualBringToFrontName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSendToBackName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSettingName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPasteName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPlayVideoName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualPlayYoutubeName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCropName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualCancelName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualDoneName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualReplaceImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetDateImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetStartTimeImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualSetEndTimeImageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualWeatherName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualMessageName(Orvi::OrviContextMenuItemInfo* item);
    void setContextualRenameVoiceTagName(Orvi::OrviContextMenuItemInfo* item);
    void setBringToFrontMenuId(int id);
    void setBringForwardMenuId(int id);
    void setSendToBackMenuId(int id);
    void setSendBackwardMenuId(int id);
    // Hands the registered items to the panel (nothing with none).
    void setContextualMenu(Orvi::OrviControlBase* panel);
    void clearContextaulMenu();
    int getContextualMenuCount() const;

    // ---- Dispatchers
    void selectedImageMenu(int id);
    void selectedTextMenu(int id);
    void selectedStrokeMenu(int id);
    void selectedListMenu(int id);
    void selectedContainerMenu(int id);
    void selectedPasteMenu(int id);

    // ---- Properties of the selection, forwarded to the active panel that can answer (the
    // first set of the kinds each operation asks, in its order). Line and border widths are
    // in UI tenths: setters pass them with the page-width ratio, getters convert the page value
    // back and answer their default while there is no canvas page to convert with. Without a
    // panel that answers, setters do nothing and getters answer their defaults.
    void setStrokeSize(int size);
    float getStrokeSize();
    void setStrokeColor(int color);
    int getStrokeColor();
    void setLineSize(int size);
    int getLineSize();
    void setLineColor(int color);
    int getLineColor();
    int getMinLineSize();
    int getMaxLineSize();
    void setFill(int color);
    unsigned getFill();
    void setBorderWidth(float width);
    float getBorderWidth();
    void setBorderColor(int color);
    int getBorderColor();
    void setBorderNone();
    void setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int index, float left,
                        float top, float right, float bottom);
    int getImageBorder();
    int getBorderType();
    int getMinBorderWidth() const;
    int getMaxBorderWidth() const;
    // What the selection has: 0 neither, 1 only picture-style borders, 2 only lines, 3 both.
    int selectAllObjectInCurrentPageDoc();
    void changeImage(Orvi::Bitmap* bitmap, int extData);
    const Orvi::Bitmap* getObjectBitmap();
    // A new preview the caller frees; null without a panel that filters.
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap* source, int filterType, int filterLevel);
    void setSketchEffect(int filterType, int filterLevel);
    // Sizes that are not finite or not above 0 are refused, and for the text and list panels
    // (which take whole units) sizes past the int range too.
    void setObjectRect(float width, float height);
    float getObjectWidth();
    float getObjectHeight();
    // The first object of the panel stands for the selection.
    void setKeepRatio(bool keep);
    bool getKeepRatio();

    // Text boxes: the text panel, else the list panel.
    void setTextColor(int color);
    int getTextStyle();
    void setTextStyle(int style, bool on);
    float getTextSize();
    void setTextSize(float size);
    Orvi::String* getTextFont();
    void setTextFont(Orvi::String* font);
    bool getTextFontName(QString& out);
    // The program's font names for the font pane; null while the fonts are not loaded.
    Orvi::List* getFontList() const;
    void setTextFontName(const QString& font);
    void setTextAlign(int align);
    float getTextLineSpacing();
    void setTextLineSpacing(float spacing, int mode);
    int getTextLineSpacingMode();

    // Time and date pickers. A start (or end) picker fills an empty partner picker of the page.
    void setTextTime(Orvi::String* text, Orvi::String* partnerText, int hour, int minute,
                     int hourOffset);
    int getTextTimeHour();
    int getTextTimeMinute();
    // The container panel wins over the text panel; "DATE" gets the value's decimal text.
    void setDate(Orvi::String* part1, Orvi::String* part2, Orvi::String* part3, Orvi::String* part4,
                 int n, Orvi::String* dateText, int value);
    // The text panel's object first; 0 without "DATE" or for one that does not read as an int.
    int getDate();
    // The same with the UI's texts.
    void setTextTimeStrings(const QString& text, const QString& partnerText, int hour, int minute,
                            int hourOffset);
    void setDateStrings(const QString& part1, const QString& part2, const QString& part3,
                        const QString& part4, int n, const QString& dateText, int value);

    // The voice tag panel's label, resized to the title at the note's page ratio.
    void setVoiceTagName(Orvi::String* title);
    Orvi::String* getVoiceTagName();
    void setVoiceTagNameString(const QString& title);
    // False, out unchanged, without a label.
    bool getVoiceTagNameString(QString& out);

    // The rating data of the image panel's object; only a rating object (Type 16) has one.
    Orvi::String* getRatingBarOorData();
    // False for a missing or empty rating; the text is copied unchanged.
    bool getRatingBarOorData(QString& out);
    void setRatingBarOorData(Orvi::String* data);
    void setRatingBarOorData(const QString& data);

    // An image-list entry for the container panel.
    void setImageList(Orvi::Bitmap* icon, Orvi::String* text);
    // Removes the container panel's item from the page and closes the panel (a check list's
    // delete); nothing without a container panel.
    void removeCheckBoxObject();

private:
    std::unique_ptr<ObjectPanelManagerImpl> m_impl;
};

}  // namespace ControlCore
