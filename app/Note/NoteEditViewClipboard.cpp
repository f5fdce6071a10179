// The editor view's object clipboard, its editing keys and the text box's context menu.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Common/StringUtils.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NoteObjectClipboard.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/CanvasBitmap.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviView.h"
#include "orvi/String.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kControlTypeTextBox = 1;
// Only the number quoted in the notice; the check in PasteTextIntoBox compares with
// kMaxTextLength.
constexpr int kTextLimitShown = 5000;
constexpr int kNoticeTextLimit = 59502;
constexpr int kVoiceTagDeleteText = 59506;
// Pictures larger than the canvas bitmaps take are refused.
constexpr qint64 kMaxPictureBytes = qint64(1) << 31;

QClipboard* Clipboard() {
    return QGuiApplication::clipboard();
}

// The engine's text, released after it is read.
QString TakeText(Orvi::OrviControlTextBox* box, bool selectedOnly) {
    Orvi::String* text = box->GetText(selectedOnly);
    if (text == nullptr) return QString();
    QString result = SstringToCstring(text);
    box->DeleteText(text);
    return result;
}

// The position moved off the second unit of a surrogate pair, towards the pair's start.
int NotInsidePair(const QString& text, int position) {
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate() &&
        text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

// A picture the canvas bitmaps take, as ARGB32 premultiplied pixels; null when it is too large.
QImage UsablePicture(const QImage& image) {
    if (image.isNull() || image.width() > Orvi::kMaxCanvasBitmapSide ||
        image.height() > Orvi::kMaxCanvasBitmapSide)
        return QImage();
    // Widened before multiplying, as width times height times 4 can exceed an int.
    if (qint64(image.width()) * image.height() * 4 >= kMaxPictureBytes) return QImage();
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct ClipboardKinds {
    bool text = false;
    bool image = false;
    bool objects = false;
};

void CloseCanvasControl(ControlCore::NoteHelper* note) {
    if (note != nullptr && note->getView() != nullptr) note->getView()->CloseControl();
}

// Looks only at which formats are offered and fetches no content, which keeps it cheap enough for
// hasPasteObject. A missing mime object leaves all three flags false.
ClipboardKinds ClipboardHolds() {
    ClipboardKinds kinds;
    const QMimeData* data = Clipboard()->mimeData();
    if (data == nullptr) return kinds;
    kinds.text = data->hasText();
    kinds.image = data->hasImage();
    kinds.objects = data->hasFormat(CNoteObjectClipboard::ObjectsFormat());
    return kinds;
}

}  // namespace

// ---- The text box

Orvi::OrviControlTextBox* CNoteEditView::GetCurrentTextBox() {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr) return nullptr;
    Orvi::OrviControlBase* control = objects->getCurrentControl();
    // The control's own type is asked first and the cast then confirms it, so callers get either a
    // real text box or null.
    if (control == nullptr || control->GetControlType() != kControlTypeTextBox) return nullptr;
    return dynamic_cast<Orvi::OrviControlTextBox*>(control);
}

// Returns 0 when the current control is no text box, 1 for a text box that is not editable and 2
// for one that is. The copy, cut, delete and paste methods branch on the 2.
int CNoteEditView::GetTextObjectState() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::GetTextObjectState()");
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box == nullptr) return 0;
    return box->IsEditable() ? 2 : 1;
}

// Keeps the ends in the order given: RemoveSelectedText takes the smaller as the start and an end
// below the start as a backward selection.
void CNoteEditView::SetObjectControlTextSelection(int start, int end) {
    ORVI_LOG(1, "", "KavelCore::SetObjectControlTextSelection() : start = %d, end = %d", start,
             end);
    Listeners().textSelectionStart = start;
    Listeners().textSelectionEnd = end;
}

// The box offers no removal of a range here, so the whole text is read, cut in memory and set
// again. The place of the selection has to be found first, because the box returns the selected
// text without its position.
void CNoteEditView::RemoveSelectedText(Orvi::OrviControlTextBox* box, bool copy) {
    if (box == nullptr) return;
    NoteEditViewListeners& l = Listeners();
    const int caret = box->GetTextCursorPosition();
    const QString selected = TakeText(box, true);
    if (copy) Clipboard()->setText(selected);
    QString text = TakeText(box, false);
    const int size = static_cast<int>(text.size());
    const int length = static_cast<int>(selected.size());
    const bool backward = l.textSelectionEnd < l.textSelectionStart;
    int from = std::min(l.textSelectionStart, l.textSelectionEnd);
    // A recorded selection that no longer fits the text gives way to the box's own.
    if (from < 0 || from > size - length || text.mid(from, length) != selected) {
        const int before = caret - length;
        if (before >= 0 && text.mid(before, length) == selected)
            from = before;
        else if (caret >= 0 && caret <= size - length && text.mid(caret, length) == selected)
            from = caret;
        else
            from = static_cast<int>(text.indexOf(selected));
    }
    // Cleared before the early returns, so the record cannot be applied to a later, different
    // selection.
    l.textSelectionStart = 0;
    l.textSelectionEnd = 0;
    // Nothing was selected, or the selected text was not found in the whole; the box keeps its
    // text.
    if (length == 0 || from < 0) return;
    // A start on the second unit of a pair moves back to the first, so the whole character goes
    // and no lone surrogate is left before the cut. With the emoji in units 1 and 2, a start of 2
    // becomes 1.
    int begin = NotInsidePair(text, from);
    int end = NotInsidePair(text, std::min(size, from + length));
    if (end < size && end > begin && text.at(end).isLowSurrogate() &&
        text.at(end - 1).isHighSurrogate())
        ++end;
    const int removed = end - begin;
    if (removed <= 0) return;
    text.remove(begin, removed);
    int newCaret = backward ? caret - removed : caret;
    newCaret = std::clamp(newCaret, 0, static_cast<int>(text.size()));
    Orvi::String value;
    // If the conversion fails the box has not been touched yet and keeps its old text, though a
    // requested copy is already on the clipboard.
    if (!CstringToSstring(text, &value)) return;
    // The selection goes before the text it covered.
    box->SetTextCursorPosition(begin);
    box->SetText(&value);
    box->SetTextCursorPosition(newCaret);
    if (ControlCore::NoteHelper* note = GetNoteHelper()) note->invalidateCanvas();
}

// All or nothing: a text that would pass the limit is refused with a notice, not shortened. True
// means the text was appended.
bool CNoteEditView::PasteTextIntoBox(Orvi::OrviControlTextBox* box, const QString& text) {
    if (box == nullptr || text.isEmpty()) return false;
    const qint64 current = TakeText(box, false).size();
    // The sum is taken in 64 bits so that a huge clipboard text cannot overflow it. A result of
    // exactly kMaxTextLength is still accepted.
    if (qint64(text.size()) + current > kMaxTextLength) {
        ShowNotice(kNoticeTextLimit, KavelString(kNoticeTextLimit).arg(kTextLimitShown));
        return false;
    }
    Orvi::String value;
    if (!CstringToSstring(text, &value)) return false;
    box->AppendText(&value);
    if (ControlCore::NoteHelper* note = GetNoteHelper()) note->invalidateCanvas();
    return true;
}

// ---- The text box's context menu

void CNoteEditView::BuildTextContextMenu() {
    NoteEditViewListeners& l = Listeners();
    // A list that exists marks the menu as built, so repeated calls do nothing until
    // FreeTextContextMenuItems has dropped it.
    if (l.objectManager == nullptr || l.textMenuItems != nullptr) return;
    // Four items start disabled because they depend on the selection or the clipboard;
    // EnableTextObjectEditableMenuItem sets all five states from the box it finds.
    static const struct {
        int id;
        bool enabled;
    } kItems[] = {{ID_TEXT_MENU_CUT, false},
                  {ID_TEXT_MENU_COPY, false},
                  {ID_TEXT_MENU_PASTE, false},
                  {ID_TEXT_MENU_DELETE, false},
                  {ID_TEXT_MENU_SELECT_ALL, true}};
    l.textMenuItems = std::make_unique<Orvi::List>();
    if (!l.textMenuItems->Construct()) {
        // Dropping the unusable list lets a later call try again instead of taking the menu for
        // built.
        l.textMenuItems.reset();
        return;
    }
    for (const auto& item : kItems) {
        auto label = std::make_unique<Orvi::String>();
        if (!CstringToSstring(KavelString(item.id), label.get())) continue;
        auto info =
            std::make_unique<Orvi::OrviContextMenuItemInfo>(item.id, label.get(), item.enabled);
        // The list stores bare pointers. The two owners let go only after Add has succeeded; on
        // failure they free the label and the item, and the menu simply lacks that entry.
        if (!l.textMenuItems->Add(info.get())) continue;
        label.release();
        info.release();
    }
    l.textContextMenu = l.objectManager->createContextMenu(l.textMenuItems.get());
}

// The counterpart of the releases in BuildTextContextMenu: the list does not own its entries, so
// the label and the item are deleted here, the label first because it is reached through the item.
// The pointers are then removed before the list itself goes.
void CNoteEditView::FreeTextContextMenuItems() {
    NoteEditViewListeners& l = Listeners();
    if (l.textMenuItems == nullptr) return;
    for (int i = 0; i < l.textMenuItems->GetCount(); ++i) {
        auto* info = static_cast<Orvi::OrviContextMenuItemInfo*>(l.textMenuItems->Get(i));
        if (info == nullptr) continue;
        delete info->name;
        delete info;
    }
    l.textMenuItems->RemoveAll();
    l.textMenuItems.reset();
}

void CNoteEditView::EnableTextObjectEditableMenuItem() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::EnableTextObjectEditableMenuItem()");
    NoteEditViewListeners& l = Listeners();
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box == nullptr || l.textContextMenu == nullptr) return;
    // An empty result stands for no selection, so cut, copy and delete share one state. Paste
    // depends only on clipboard text, as a picture cannot go into the box.
    const bool selection = !TakeText(box, true).isEmpty();
    const bool text = !TakeText(box, false).isEmpty();
    const bool clipboardText = !Clipboard()->text().isEmpty();
    l.textContextMenu->setItemEnabled(ID_TEXT_MENU_CUT, selection);
    l.textContextMenu->setItemEnabled(ID_TEXT_MENU_COPY, selection);
    l.textContextMenu->setItemEnabled(ID_TEXT_MENU_DELETE, selection);
    l.textContextMenu->setItemEnabled(ID_TEXT_MENU_PASTE, clipboardText);
    l.textContextMenu->setItemEnabled(ID_TEXT_MENU_SELECT_ALL, text);
    // Handed to the box last, once all the states are right for it.
    box->SetTextSelectionContextMenu(l.textContextMenu);
}

void CNoteEditView::OnTextMenuSelected(int itemId) {
    NoteEditViewListeners& l = Listeners();
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box == nullptr) return;
    switch (itemId) {
        case ID_TEXT_MENU_COPY:
            Clipboard()->setText(TakeText(box, true));
            break;
        case ID_TEXT_MENU_CUT:
            RemoveSelectedText(box, true);
            break;
        case ID_TEXT_MENU_DELETE:
            RemoveSelectedText(box, false);
            break;
        case ID_TEXT_MENU_PASTE:
            PasteTextIntoBox(box, Clipboard()->text());
            break;
        case ID_TEXT_MENU_SELECT_ALL:
            box->SelectAllText();
            break;
        default:
            break;
    }
    // Hidden after the action, for unknown items too, and only if it is showing.
    if (l.textContextMenu != nullptr && l.textContextMenu->isShowing()) l.textContextMenu->hide();
}

// ---- Availability

bool CNoteEditView::hasCopyObject() {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (!IsNoteOpen() || !note->hasSelectedObject()) return false;
    if (GetTextObjectState() != 2) return true;
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box == nullptr) return false;
    if (!box->IsEditable()) return true;
    return !TakeText(box, true).isEmpty();
}

bool CNoteEditView::hasCutObject() {
    return hasCopyObject();
}

bool CNoteEditView::hasDeleteObject() {
    return hasCopyObject();
}

bool CNoteEditView::hasPasteObject() {
    if (Listeners().objectManager == nullptr) return false;
    const ClipboardKinds kinds = ClipboardHolds();
    // With a text box as the current control, editable or not, only text counts; otherwise any of
    // the three kinds will do.
    if (GetTextObjectState() != 0) return kinds.text;
    return kinds.text || kinds.image || kinds.objects;
}

// ---- The operations

void CNoteEditView::OnNoteEditCopyObject() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnNoteEditCopyObject()");
    std::unique_ptr<CNoteObjectClipboard> clipboard = MakeObjectClipboard();
    // Comes before the checks, so copying with no current control, or with no text selected in an
    // edited box, does not leave the earlier content to be pasted by mistake.
    clipboard->Clear();
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr || objects->getCurrentControl() == nullptr) return;
    if (GetTextObjectState() == 2) {
        const QString selected = TakeText(GetCurrentTextBox(), true);
        if (!selected.isEmpty()) clipboard->SetText(selected);
        return;
    }
    // The selected objects go as their picture and the clip file holding them.
    clipboard->CopyObjects(objects, GetNoteHelper());
}

void CNoteEditView::OnNoteEditCutObject() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnNoteEditCutObject()");
    if (GetTextObjectState() == 2) {
        // Cleared first, after which RemoveSelectedText puts the selected text there and takes it
        // out of the box.
        Clipboard()->clear();
        RemoveSelectedText(GetCurrentTextBox(), true);
        return;
    }
    OnNoteEditCopyObject();
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    // OnNoteEditCopyObject returns nothing and may have stopped early, so the control is tested
    // again before anything is removed.
    if (objects == nullptr || objects->getCurrentControl() == nullptr) return;
    Orvi::ObjectList* selection = objects->getSelectedObjectList();
    // Two or more selected objects are removed as a group; for one, or with no selection list, the
    // first of the current object is removed.
    if (selection != nullptr && selection->GetCount() >= 2)
        objects->removeSelectedObject();
    else
        objects->removeObject(objects->getFirstOfCurrentObject());
    CloseCanvasControl(GetNoteHelper());
    activateWindow();
}

// Asks no question itself: TranslateEditKeys calls ConfirmVoiceTagDelete beforehand, and any other
// caller that wants the question has to do the same.
void CNoteEditView::OnNoteEditDeleteObject() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnNoteEditDeleteObject()");
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (objects == nullptr || note == nullptr || objects->getCurrentControl() == nullptr) return;
    if (GetTextObjectState() == 2) {
        RemoveSelectedText(GetCurrentTextBox(), false);
    } else {
        Orvi::ObjectList* selection = objects->getSelectedObjectList();
        if (selection != nullptr && selection->GetCount() >= 2)
            objects->removeSelectedObject();
        else
            objects->removeObject(objects->getFirstOfCurrentObject());
        CloseCanvasControl(note);
    }
    // Focus goes to the note after either kind of deletion, so the next keys reach it.
    note->setFocus();
}

// Tries the kinds in a fixed order: copied objects, then a picture, then text, and last the
// pictures of a copied web page. It returns 0 only when a replay state keeps it from pasting,
// otherwise 1, whether or not something was inserted.
intptr_t CNoteEditView::OnNoteEditPasteObject() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnNoteEditPasteObject()");
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (!IsNoteOpen() || objects == nullptr) return 1;
    if (note->getReplayState() != 0) return 0;
    const QRect screen(mapToGlobal(QPoint(0, 0)), size());
    // QRect's right() and bottom() are the last pixels inside, while this rectangle ends one past
    // them. A view at 100, 50 of 800 by 600 has right() 899 and bottom() 649 and gives 900 and
    // 650.
    const Orvi::Rect rect{screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1};
    std::unique_ptr<CNoteObjectClipboard> clipboard = MakeObjectClipboard();
    const QString text = clipboard->GetText();
    // Copied objects come first: the clipboard's other kinds are theirs.
    if (clipboard->HasObjects()) {
        // The return below is taken even when no path could be had, so the picture or text that
        // accompanies copied objects is not pasted in their place.
        if (clipboard->GetObjectsPath(nullptr)) clipboard->PasteObjects(objects, note, rect);
        return 1;
    }
    bool pictureInserted = false;
    const QImage clipboardPicture = clipboard->GetBitmap();
    if (!clipboardPicture.isNull()) {
        // The canvas gets a copy it owns; a picture past the bitmap bounds is refused.
        const QImage picture = UsablePicture(clipboardPicture);
        Orvi::Bitmap* bitmap =
            picture.isNull()
                ? nullptr
                : Orvi::BitmapFactory::CreateBitmap(
                      picture.constBits(), picture.width(), picture.height(),
                      static_cast<int>(picture.bytesPerLine()), Orvi::Bitmap::FORMAT_ARGB32, true);
        if (bitmap != nullptr) {
            Orvi::String name;
            if (name.Construct("Clipboard")) objects->insertImage(&name, bitmap, rect, 1);
            // Released whether or not the name could be constructed and the picture inserted.
            Orvi::BitmapFactory::DestroyBitmap(bitmap);
        }
        // Records that the clipboard offered a picture, including one refused above, and so keeps
        // the web page's pictures from being fetched.
        pictureInserted = true;
    } else if (!text.isEmpty()) {
        // An edited box takes the text itself, within its length limit; in other cases the text
        // becomes an object of its own.
        if (GetTextObjectState() == 2)
            PasteTextIntoBox(GetCurrentTextBox(), text);
        else
            objects->insertTextString(text, rect);
    }
    // The pictures a copied web page shows follow its text; they are fetched only when they
    // will be inserted (no picture pasted, the computer online).
    const bool online = m_impl->onlineCheck ? m_impl->onlineCheck() : isNetworkOnline();
    // The fetch and the insertion wait in dialogs of their own, during which the view can go.
    const QPointer<CNoteEditView> alive(this);
    // The conditions are tested first, so nothing is fetched when a picture was offered or the
    // computer is offline.
    const int pictures = !pictureInserted && online ? clipboard->LoadHtmlImages() : 0;
    // From here the members may be gone. The clipboard is a local and survives the view, so
    // returning is all that is left to do.
    if (alive.isNull()) return 1;
    if (pictures > 0) {
        if (objects->getCurrentControl() != nullptr) objects->closePanel();
        ClipboardInsertMultiBmp(*clipboard, screen);
    }
    return 1;
}

std::unique_ptr<CNoteObjectClipboard> CNoteEditView::MakeObjectClipboard() {
    // A factory that returns null falls through to the standard clipboard, as does an empty one.
    if (m_impl->clipboardFactory)
        if (std::unique_ptr<CNoteObjectClipboard> made = m_impl->clipboardFactory()) return made;
    return CNoteObjectClipboard::Make();
}

void CNoteEditView::SetObjectClipboardFactory(
    std::function<std::unique_ptr<CNoteObjectClipboard>()> factory) {
    m_impl->clipboardFactory = std::move(factory);
}

// An empty function brings isNetworkOnline back as the check.
void CNoteEditView::SetOnlineCheck(std::function<bool()> online) {
    m_impl->onlineCheck = std::move(online);
}

void CNoteEditView::ClipboardInsertMultiBmp(CNoteObjectClipboard& clipboard,
                                            const QRect& screenRect) {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::ClipboardInsertMultiBmp()");
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr) return;
    // The number of pictures inserted from one web page is capped here, however many it shows.
    const int count = std::min(clipboard.LoadHtmlImages(), CNoteObjectClipboard::kMaxHtmlImages);
    if (count <= 0) return;
    // Each picture is a bitmap of its own named "Clipboard"; the lists are the view's until the
    // insertion has returned.
    std::vector<std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)>> bitmaps;
    std::vector<std::unique_ptr<Orvi::String>> names;
    Orvi::List bitmapList;
    Orvi::List nameList;
    if (!bitmapList.Construct() || !nameList.Construct()) return;
    for (int i = 0; i < count; ++i) {
        const QImage picture = UsablePicture(clipboard.HtmlImage(i));
        if (picture.isNull()) continue;
        std::unique_ptr<Orvi::Bitmap, void (*)(Orvi::Bitmap*)> bitmap(
            Orvi::BitmapFactory::CreateBitmap(
                picture.constBits(), picture.width(), picture.height(),
                static_cast<int>(picture.bytesPerLine()), Orvi::Bitmap::FORMAT_ARGB32, true),
            [](Orvi::Bitmap* b) { Orvi::BitmapFactory::DestroyBitmap(b); });
        auto name = std::make_unique<Orvi::String>();
        if (bitmap == nullptr || !name->Construct("Clipboard")) continue;
        if (!bitmapList.Add(bitmap.get())) continue;
        if (!nameList.Add(name.get())) {
            // Entry n of one list must belong to entry n of the other, so a bitmap whose name
            // could not be added is taken out again. If the second of three pictures is too large,
            // both lists hold two entries.
            bitmapList.Remove(bitmap.get());
            continue;
        }
        bitmaps.push_back(std::move(bitmap));
        names.push_back(std::move(name));
    }
    if (bitmaps.empty()) return;
    const Orvi::Rect rect{screenRect.left(), screenRect.top(), screenRect.right() + 1,
                          screenRect.bottom() + 1};
    const QPointer<CNoteEditView> alive(this);
    // The count is that of the bitmaps really added, not of those loaded, as some may have been
    // skipped.
    InsertBitmapsBehindDialog(&bitmapList, &nameList, static_cast<int>(bitmaps.size()), rect);
    // Emptied while the bitmaps and names still live. Both lists are locals, so this is fine even
    // if the view went during the insertion; the test for that must come before objects is used
    // again.
    bitmapList.RemoveAll();
    nameList.RemoveAll();
    if (alive.isNull()) return;
    objects->selectFirstObjectInCurrentPageDoc();
}

void CNoteEditView::OnNoteEditSelectAllObject() {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnNoteEditSelectAllObject()");
    // Sent before the checks, so the request to stop a replay goes out even when there is no
    // object manager.
    SendToChildFrame(UM_NOTE_STOP_REPLAY, 0, 0);
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr) return;
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box != nullptr && box->IsEditable())
        box->SelectAllText();
    else
        objects->getObjectListInCurrentPageDoc();
}

// The pointer is not owned. Null makes ConfirmVoiceTagDelete show its own dialog.
void CNoteEditView::SetConfirm(IEditorConfirm* confirm) {
    m_impl->confirm = confirm;
}

// True means go ahead. The question is put only when exactly one object is selected and it is a
// voice tag; a selection of two or more passes without it.
bool CNoteEditView::ConfirmVoiceTagDelete() {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    if (objects == nullptr) return true;
    Orvi::ObjectList* selection = objects->getSelectedObjectList();
    if (selection == nullptr || selection->GetCount() != 1) return true;
    if (getObjectType(objects->getFirstOfCurrentObject()) != OBJECT_TYPE_VOICE_TAG) return true;
    const QString text = KavelString(kVoiceTagDeleteText);
    if (m_impl->confirm != nullptr) return m_impl->confirm->Confirm(this, text);
    CYesNoDialog box;
    box.SetMessage(text);
    box.Prepare();
    return box.exec() == QDialog::Accepted;
}

// ---- Keys

bool CNoteEditView::IsEditKey(QKeyEvent* event) {
    m_impl->keyProbe = true;
    const bool taken = TranslateEditKeys(event);
    m_impl->keyProbe = false;
    return taken;
}

// Three states are handled in turn: nothing selected, a text box being edited, and other objects
// selected. True means the key is taken. New actions have to go through run or test probe,
// otherwise IsEditKey would carry them out.
bool CNoteEditView::TranslateEditKeys(QKeyEvent* event) {
    ControlCore::ObjectManager* objects = Listeners().objectManager.get();
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (objects == nullptr || note == nullptr) return false;
    const bool probe = m_impl->keyProbe;
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    // Read from the event itself, since the mask above has dropped the keypad bit.
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    const int key = event->key();
    // While the left button is down, undo, redo and the keypad zoom are not taken, so they cannot
    // interfere with a drag in progress.
    const bool leftHeld = (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
    const auto run = [probe](auto&& action) {
        if (!probe) action();
    };
    Orvi::OrviControlBase* control = objects->getCurrentControl();
    if (control == nullptr) {
        // Nothing selected.
        if (shift && !ctrl && key == Qt::Key_Insert) {
            run([this] { OnNoteEditPasteObject(); });
            return true;
        }
        if (!ctrl) return false;
        if (shift) {
            // Ctrl+Shift+Z redoes, as Ctrl+Y does.
            if (key == Qt::Key_Z && !(mods & Qt::AltModifier)) {
                if (leftHeld) return false;
                run([note] {
                    if (note->isRedoable()) note->redo();
                });
                return true;
            }
            // Both key codes are accepted because the keyboard layout decides which one Shift
            // yields. The zoom runs but the method still returns false, so the key is not reported
            // as taken.
            if (!keypad && (key == Qt::Key_Plus || key == Qt::Key_Equal))
                run([this] { ZoomStepAroundCentre(4); });
            if (!keypad && (key == Qt::Key_Minus || key == Qt::Key_Underscore))
                run([this] { ZoomStepAroundCentre(5); });
            return false;
        }
        if (keypad) {
            if (leftHeld) return false;
            if (key == Qt::Key_Plus) run([this] { ZoomStepAroundCentre(4); });
            if (key == Qt::Key_Minus) run([this] { ZoomStepAroundCentre(5); });
            if (key == Qt::Key_0)
                run([this] {
                    if (ZoomAroundCentre(1.0f)) m_impl->fitMode = 0;
                });
            return false;
        }
        switch (key) {
            case Qt::Key_0:
                run([this] {
                    // fitMode is reset only if the zoom was carried out; after a failure the
                    // previous mode stands.
                    if (ZoomAroundCentre(1.0f)) m_impl->fitMode = 0;
                });
                return false;
            case Qt::Key_A:
                run([this] { OnNoteEditSelectAllObject(); });
                return true;
            case Qt::Key_V:
                run([this] { OnNoteEditPasteObject(); });
                return true;
            case Qt::Key_Y:
                if (leftHeld) return false;
                run([note] {
                    if (note->isRedoable()) note->redo();
                });
                return true;
            case Qt::Key_Z:
                if (leftHeld) return false;
                // The key is taken even when there is nothing to undo; only the action depends on
                // isUndoable.
                run([note] {
                    if (note->isUndoable()) note->undo();
                });
                return true;
            default:
                return false;
        }
    }
    Orvi::OrviControlTextBox* box = GetCurrentTextBox();
    if (box != nullptr && box->IsEditable()) {
        // A text box being edited.
        if (shift) return false;
        if (ctrl && key == Qt::Key_C) {
            run([this] { OnNoteEditCopyObject(); });
            return true;
        }
        if (ctrl && key == Qt::Key_V) {
            run([this, box] {
                // While IsMoveText holds, the key is still taken but the paste is dropped. Delete
                // below works the same way.
                if (!box->IsMoveText()) OnNoteEditPasteObject();
            });
            return true;
        }
        if (ctrl && key == Qt::Key_X) {
            run([this] { OnNoteEditCutObject(); });
            return true;
        }
        if (!ctrl && key == Qt::Key_Delete) {
            run([this, box] {
                if (!box->IsMoveText()) OnNoteEditDeleteObject();
            });
            return true;
        }
        if (!ctrl && key == Qt::Key_Escape) {
            run([this, box] {
                NoteEditViewListeners& l = Listeners();
                // Escape works in two steps. With 3 to 8 selected, the first press collapses the
                // selection to 8 and records 8 and 8; the second finds both ends equal and asks
                // for the panel to be closed.
                if (l.textSelectionStart == l.textSelectionEnd) {
                    SendToChildFrame(UM_CLOSE_OBJECT_PANEL, 0, 0);
                    return;
                }
                const int end = l.textSelectionEnd;
                box->SetSelection(end, end);
                // The record must follow the box, or the next Escape would see the old selection
                // and never reach the closing step.
                SetObjectControlTextSelection(end, end);
            });
            return true;
        }
        return false;
    }
    // Objects selected.
    const bool menuShown = control->IsContextmenuShown();
    const bool plain = !ctrl && !shift;
    const bool ctrlShift = ctrl && shift;
    // Escape and Delete count with neither Ctrl nor Shift, or with both. Ctrl+Delete falls through
    // to the cut further down, and Shift+Delete is not taken.
    if ((plain || ctrlShift) && key == Qt::Key_Escape) {
        run([note, menuShown] {
            if (!menuShown) CloseCanvasControl(note);
        });
        return true;
    }
    if ((plain || ctrlShift) && key == Qt::Key_Delete) {
        // Answered before the confirmation, so that merely asking through IsEditKey never opens a
        // dialog.
        if (probe) return true;
        if (menuShown || !ConfirmVoiceTagDelete()) return true;
        OnNoteEditDeleteObject();
        return false;
    }
    if (shift && !ctrl && key == Qt::Key_Insert) {
        run([this, menuShown] {
            if (!menuShown) OnNoteEditPasteObject();
        });
        return true;
    }
    if (shift && !ctrl && key == Qt::Key_F10) {
        run([control] { control->SetContextMenuVisible(true); });
        return true;
    }
    if (ctrl && !shift && (key == Qt::Key_C || key == Qt::Key_Insert)) {
        run([this, menuShown] {
            if (!menuShown) OnNoteEditCopyObject();
        });
        return true;
    }
    if (ctrl && !shift && (key == Qt::Key_X || key == Qt::Key_Delete)) {
        run([this, menuShown] {
            // The question is asked inside the action for the same reason, and only when no menu
            // is up; a refusal leaves both the object and the clipboard as they were.
            if (!menuShown && ConfirmVoiceTagDelete()) OnNoteEditCutObject();
        });
        return true;
    }
    if (ctrl && !shift && key == Qt::Key_V) {
        run([this, menuShown] {
            if (!menuShown) OnNoteEditPasteObject();
        });
        return true;
    }
    return false;
}
