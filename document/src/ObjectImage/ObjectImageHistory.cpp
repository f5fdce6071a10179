// The undo commands of images (types 30 to 43): recording, the functions that apply their data on
// undo and redo, and what the history copies and frees.
#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectImage/ObjectImageImpl.h"
#include "_HistoryManager/HistoryCommand.h"
#include "_HistoryManager/HistoryManager.h"
#include "orvi/BitmapFactory.h"
#include "orvi/String.h"

namespace Orvi {

namespace {

// Word 4 of a copy command holds the hint text.
constexpr int kCopyHintWord = 4;

// The cast relies on Record having stored an ObjectImageImpl in objectBody. A null target or null
// body gives null, and each Apply function then returns without changing or reporting anything.
ObjectImageImpl* ImageOf(HistoryTarget* target) {
    return target ? static_cast<ObjectImageImpl*>(target->objectBody) : nullptr;
}

// On commit the image already has its new state, so the Apply functions only report. For other
// actions they first put the data they are given into the image; the same code serves undo and
// redo, as only the data differs.
bool ChangesImage(int32_t action) {
    return action != HISTORY_ACTION_COMMIT;
}

// Word 0 points to a HistoryImageData that belongs to the command, so it is only read here. The
// flips travel with the picture, so that one step brings back both. With a null state nothing is
// changed, but the report still goes out.
void ApplyPicture(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    const auto* state = data.w[0].AsPtr<const HistoryImageData>();
    if (ChangesImage(action) && state) {
        body->PictureStep(body->Media(), state->path, state->rect, state->base, false);
        body->flipHorizontal = state->flipHorizontal;
        body->flipVertical = state->flipVertical;
    }
    ReportObjectChange(body->base, action);
}

// Uses the same data type as ApplyPicture, but puts it into the border and leaves the flips alone.
void ApplyBorderPicture(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    const auto* state = data.w[0].AsPtr<const HistoryImageData>();
    if (ChangesImage(action) && state) {
        body->BorderStep(body->Media(), state->path, state->rect, state->base, false);
    }
    ReportObjectChange(body->base, action);
}

void ApplyLineColor(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    // A colour travels as a signed int and the cast restores its bits: -16777216 becomes
    // 0xFF000000.
    if (ChangesImage(action)) body->SetLineColor(static_cast<uint32_t>(data.w[0].AsInt()));
    ReportObjectChange(body->base, action);
}

void ApplyLineWidth(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    // The word must have been filled as a float; nothing in it records which kind of value it
    // holds.
    if (ChangesImage(action)) body->SetLineWidth(data.w[0].AsFloat());
    ReportObjectChange(body->base, action);
}

void ApplyBorderType(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) body->SetBorderKind(data.w[0].AsInt());
    ReportObjectChange(body->base, action);
}

void ApplyCrop(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) {
        // Words 0 to 3 fill the Rect in its member order, so the code that records a crop must
        // pack them the same way.
        body->SetCrop(
            Rect{data.w[0].AsInt(), data.w[1].AsInt(), data.w[2].AsInt(), data.w[3].AsInt()});
    }
    ReportObjectChange(body->base, action);
}

void ApplyImageHintText(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    // The string stays the property of the command, whose hint text rule frees it.
    if (ChangesImage(action)) body->SetHint(data.w[0].AsPtr<const String>());
    ReportObjectChange(body->base, action);
}

void ApplyHintColor(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) body->SetHintColor(static_cast<uint32_t>(data.w[0].AsInt()));
    ReportObjectChange(body->base, action);
}

void ApplyHintFontSize(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) body->SetHintFontSize(data.w[0].AsFloat());
    ReportObjectChange(body->base, action);
}

void ApplyHintOffset(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) body->SetHintOffset(data.w[0].AsFloat());
    ReportObjectChange(body->base, action);
}

void ApplyImageHintEnabled(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    // The flag is a single byte of word 0; any non-zero value counts as true.
    if (ChangesImage(action)) body->SetHintEnabled(data.w[0].Byte(0) != 0);
    ReportObjectChange(body->base, action);
}

// The image's part of a resize; the rect itself comes back through the common rect command.
void ApplyImageRect(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) {
        // Word 0 packs three flags: bytes 0 and 1 are the arguments for Mirror, and byte 2 says
        // whether the cache must be invalidated. Word 1 holds the hint font size and word 2 the
        // hint offset.
        if (data.w[0].Byte(2)) body->InvalidateCache();
        body->Mirror(data.w[0].Byte(0) != 0, data.w[0].Byte(1) != 0);
        body->SetHintOffset(data.w[2].AsFloat());
        body->SetHintFontSize(data.w[1].AsFloat());
    }
    ReportObjectChange(body->base, action);
}

void ApplyImageCopy(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    ReportObjectChange(body->base, action);
    if (!ChangesImage(action)) return;
    // Restores the fields a copy replaced, several of them packed as bytes: word 1 holds the hint
    // switch, words 2 and 3 the two nine-patch base widths, word 5 transparency and the flips, and
    // word 6 the border type. Word 0 is not read. Whoever records a copy must fill exactly this
    // layout.
    body->hintTextEnabled = data.w[1].Byte(0) != 0;
    body->ninePatchBaseWidth = data.w[2].AsInt();
    body->imageBorderNinePatchBaseWidth = data.w[3].AsInt();
    body->transparency = data.w[5].Byte(0) != 0;
    body->flipHorizontal = data.w[5].Byte(1) != 0;
    body->flipVertical = data.w[5].Byte(2) != 0;
    body->borderType = data.w[6].AsInt();
    body->SetHint(data.w[kCopyHintWord].AsPtr<const String>());
}

void ApplyBorderWidths(HistoryTarget* target, HistoryData data, int32_t action) {
    ObjectImageImpl* body = ImageOf(target);
    if (!body) return;
    if (ChangesImage(action)) {
        // Four floats, one per word, passed on in word order; the recording side has to store them
        // in the order SetBorderWidths takes them.
        body->SetBorderWidths(data.w[0].AsFloat(), data.w[1].AsFloat(), data.w[2].AsFloat(),
                              data.w[3].AsFloat());
    }
    ReportObjectChange(body->base, action);
}

// Chooses the function by command type. Border pictures cannot be told apart here, because they
// share COMMAND_IMAGE_PICTURE and that type gives ApplyPicture. A type not listed gives null, so a
// new command needs a case here.
HistoryCallback ImageCallbackOf(int32_t type) {
    switch (type) {
        case COMMAND_IMAGE_PICTURE:
            return &ApplyPicture;
        case COMMAND_IMAGE_LINE_BORDER_COLOR:
            return &ApplyLineColor;
        case COMMAND_IMAGE_LINE_BORDER_WIDTH:
            return &ApplyLineWidth;
        case COMMAND_IMAGE_BORDER_TYPE:
            return &ApplyBorderType;
        case COMMAND_IMAGE_CROP_RECT:
            return &ApplyCrop;
        case COMMAND_IMAGE_HINT_TEXT:
            return &ApplyImageHintText;
        case COMMAND_IMAGE_HINT_TEXT_COLOR:
            return &ApplyHintColor;
        case COMMAND_IMAGE_HINT_TEXT_FONT_SIZE:
            return &ApplyHintFontSize;
        case COMMAND_IMAGE_HINT_TEXT_OFFSET:
            return &ApplyHintOffset;
        case COMMAND_IMAGE_HINT_TEXT_ENABLED:
            return &ApplyImageHintEnabled;
        case COMMAND_IMAGE_RECT:
            return &ApplyImageRect;
        case COMMAND_IMAGE_COPY:
            return &ApplyImageCopy;
        case COMMAND_IMAGE_BORDER_WIDTH:
            return &ApplyBorderWidths;
        default:
            return nullptr;
    }
}

// Expects an attached image: attach and its historyManager must both be non-null. The command is a
// local handed over by address, and its undo and redo words may point to data of the caller, which
// is why the types with pointers have copy rules.
bool Record(ObjectImageImpl* body, int32_t type, HistoryCallback callback, const HistoryData& undo,
            const HistoryData& redo, RectF update) {
    const AttachedHandle& attach = *body->base->attach;
    HistoryCommand command;
    command.callback = callback;
    command.commandType = type;
    command.target.object = body->owner;
    command.target.objectBody = body;
    command.target.pageId = attach.GetPageId();
    command.target.layerId = attach.layerId;
    command.target.historyManagerId = attach.historyManagerId;
    command.target.runtimeHandle = body->base->runtimeHandle;
    command.target.userId = body->base->userId;
    command.undoData = undo;
    command.redoData = redo;
    command.updateRect = update;
    command.drawable = true;
    return attach.historyManager->AddCommand(&command);
}

// Copy and free rules.

bool CopyPictures(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<Doc::CopyHistoryImageData>(c);
}

void FreePictures(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<Doc::FreeHistoryImageData>(c);
}

bool CopyHintTexts(HistoryCommand* c) {
    return HistoryWords::CopyFirstWords<HistoryWords::CopyString>(c);
}

void FreeHintTexts(HistoryCommand* c) {
    HistoryWords::FreeFirstWords<HistoryWords::FreeString>(c);
}

bool CopyCopyStates(HistoryCommand* c) {
    // Both copies are tried even if the first fails. Skipping the second would leave the redo word
    // pointing at the caller's string, which FreeCopyStates would delete if it ran on this
    // command.
    const bool undo = HistoryWords::CopyString(&c->undoData.w[kCopyHintWord]);
    const bool redo = HistoryWords::CopyString(&c->redoData.w[kCopyHintWord]);
    return undo && redo;
}

// Must cover the same words as CopyCopyStates; the remaining words of a copy command are plain
// values.
void FreeCopyStates(HistoryCommand* c) {
    HistoryWords::FreeString(&c->undoData.w[kCopyHintWord]);
    HistoryWords::FreeString(&c->redoData.w[kCopyHintWord]);
}

// The rules are registered by address, so they need to live as long as the program, as these
// namespace constants do.
const HistoryCommandRule kPictureRule{&CopyPictures, &FreePictures, nullptr, nullptr, nullptr};
const HistoryCommandRule kHintTextRule{&CopyHintTexts, &FreeHintTexts, nullptr, nullptr, nullptr};
const HistoryCommandRule kImageCopyRule{&CopyCopyStates, &FreeCopyStates, nullptr, nullptr,
                                        nullptr};

}  // namespace

namespace Doc {

bool RecordImageCommand(ObjectImageImpl* body, int32_t type, const HistoryData& undo,
                        const HistoryData& redo, RectF update) {
    return Record(body, type, ImageCallbackOf(type), undo, redo, update);
}

// Bypasses ImageCallbackOf to set the border function, but keeps the picture type, so the copy and
// free rule for HistoryImageData applies to border commands as well.
bool RecordImageBorderCommand(ObjectImageImpl* body, const HistoryData& undo,
                              const HistoryData& redo, RectF update) {
    return Record(body, COMMAND_IMAGE_PICTURE, &ApplyBorderPicture, undo, redo, update);
}

bool CopyHistoryImageData(HistoryWord* word) {
    // The source pointer is taken out and the word emptied before anything can fail. A failed copy
    // thus leaves an empty word, and FreeHistoryImageData will not free the caller's data through
    // it.
    const auto* source = word->AsPtr<const HistoryImageData>();
    *word = HistoryWord();
    if (!source) return true;
    // The copy constructor takes over the plain fields such as the rect and flips, but also the
    // source's two pointers. Those are cleared next and replaced by copies, so that the two states
    // never own the same path or bitmap.
    auto* copy = new (std::nothrow) HistoryImageData(*source);
    if (!copy) return HistoryWords::CopyFailed();
    copy->path = nullptr;
    copy->bitmap = nullptr;
    // CopyString works on a HistoryWord, so the path is wrapped in a temporary one and taken out
    // again.
    HistoryWord path = HistoryWord::Ptr(source->path);
    const bool pathCopied = HistoryWords::CopyString(&path);
    copy->path = path.AsPtr<const String>();
    if (pathCopied && source->bitmap) {
        copy->bitmap = BitmapFactory::CreateClone(source->bitmap);
        if (!copy->bitmap) {
            // Only the new path and the new struct are released; the source still belongs to the
            // caller.
            delete copy->path;
            delete copy;
            return HistoryWords::CopyFailed();
        }
    }
    if (!pathCopied) {
        delete copy;
        return false;
    }
    word->SetPtr(copy);
    return true;
}

void FreeHistoryImageData(HistoryWord* word) {
    const auto* data = word->AsPtr<const HistoryImageData>();
    if (data) {
        // The bitmap came from BitmapFactory and goes back to it, while path and struct are
        // deleted. Emptying the word at the end makes a second call harmless.
        if (data->bitmap) BitmapFactory::DestroyBitmap(data->bitmap);
        delete data->path;
        delete data;
    }
    *word = HistoryWord();
}

// Only these types keep pointers in their words. The others hold ints, floats or bytes, for which
// copying the words is enough. A new command that stores a pointer needs a rule here, or the
// history would share that memory with its recorder.
void RegisterImageCommandRules() {
    SetHistoryCommandRule(COMMAND_IMAGE_PICTURE, &kPictureRule);
    SetHistoryCommandRule(COMMAND_IMAGE_HINT_TEXT, &kHintTextRule);
    SetHistoryCommandRule(COMMAND_IMAGE_COPY, &kImageCopyRule);
}

}  // namespace Doc

}  // namespace Orvi
