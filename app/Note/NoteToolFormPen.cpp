/*
 * Carries the user's pen choices to the active note's canvas and shows the canvas's state in the
 * controls. Button clicks arrive through commandIssued, colour, size and alpha as messages in
 * event(), and the preset requests as direct calls. The usual path is to get the note from
 * AvailableNote(), write to its canvas, then refresh the preview, palette, size dialog and checked
 * button from what the canvas now holds. The child controls fetch values through small listener
 * objects that point back to the form, so these are detached before the form goes away.
 * SyncFromCanvas() runs the whole refresh for a newly active note.
 */
#include "Note/NoteToolFormPen.h"

#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <cmath>

#include "CanvasHelper/CanvasHelper.h"
#include "CanvasHelper/CanvasHelperListener.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Note/NotePaletteColor.h"
#include "Note/NotePresetPopup.h"
#include "NoteHelper/NoteHelper.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"
#include "orvi/OrviSettingInfo.h"

namespace {

constexpr const char* kPenFormLogPrefix = "[APP] ";
constexpr QRgb kFormBackground = 0xFFFAFAFA;
constexpr int kPenChangedMessage = CNoteToolDlg::UM_PEN_CHANGED;

// The row's position in kPens is the pen index: it gives the control id (kFirstPenId plus index),
// the slot in m_penButtons and the number ReportPen() sends to the parent.
struct PenRow {
    const char* name;
    int tooltip;
    QPoint position;
};

// The order is fixed by kMagicPen (6) and kBrush (7) in the header, which have to match the rows
// of those pens. The names are compared with the canvas's pen names character for character.
const PenRow kPens[CNotePenButton::kPenCount] = {
    {"FountainPen", 59608, {17, 47}}, {"ObliquePen", 59609, {59, 47}},
    {"InkPen", 59521, {101, 47}},     {"Pencil", 59518, {143, 47}},
    {"Marker", 59522, {17, 79}},      {"ChineseBrush", 59520, {59, 79}},
    {"MagicPen", 59523, {101, 79}},   {"Brush", 59519, {143, 79}},
};

// Form coordinates, stacked from the top: the preview ends at 40, the pen buttons start at 47, the
// palette covers 111 to 205 and the size dialog starts right there (111 + 94 = 205).
const QRect kPaletteRect(0, 111, 202, 94);
const QRect kPreviewRect(17, 0, 168, 40);
const QRect kSizeDialogRect(17, 205, 180, 111);

// The prompts used when the constructor is given none. DoModal() runs the box to its end, so the
// calling method goes on only after the user has closed it.
class BoxPrompts : public INotePenFormPrompts {
public:
    void ShowLimit(QWidget* parent, const QString& title, const QString& message,
                   const QString& button) override {
        COneButtonDialog box(parent);
        box.m_strTitle = title;
        box.m_strMessage = message;
        box.m_strButtonText = button;
        box.DoModal();
    }
    // The same one-button box as for the limit, with the button text 59441 that
    // OnClickedPenPreview() also passes to ShowLimit().
    void ShowExists(QWidget* parent, const QString& title, const QString& message) override {
        ShowLimit(parent, title, message, KavelString(59441));
    }
};

}  // namespace

// Only a colour change is passed on; a name or size changed on the canvas by other means reaches
// the form at the next SyncFromCanvas().
class CNoteToolFormPen::PenChangeListener
    : public ControlCore::CanvasHelperListener::CanvasHelperPenChangeListener {
public:
    explicit PenChangeListener(CNoteToolFormPen* form) : m_form(form) {}
    void onNameChanged(QString) override {}
    void onColorChanged(int color) override {
        if (m_form != nullptr) m_form->OnCanvasPenColor(color);
    }
    void onSizeChanged(float) override {}

private:
    CNoteToolFormPen* m_form;
};

// Lets the pen buttons and the preview ask for the current values instead of holding copies. It
// uses m_form without a check, so no button may keep it once the form is being destroyed.
class CNoteToolFormPen::PenButtonListener : public CNotePenButton::INotePenButtonListener {
public:
    explicit PenButtonListener(CNoteToolFormPen* form) : m_form(form) {}
    QString GetCurrentPenName() override { return m_form->GetCurrentPenName(); }
    float GetCurrentPenSize() override { return m_form->GetCurrentPenSize(); }
    int GetCurrentPenColor() override { return m_form->GetCurrentPenColor(); }
    int GetCurrentPenAlpha() override { return m_form->GetCurrentPenAlpha(); }
    int GetCurrentPenSizeLevel() override { return m_form->GetCurrentPenSizeLevel(); }
    void DrawPenPreview(QPainter* painter, int left, int top, int right, int bottom) override {
        m_form->DrawPenPreview(painter, left, top, right, bottom);
    }

private:
    CNoteToolFormPen* m_form;
};

// The size dialog's counterpart of PenButtonListener: it supplies name, size and alpha, and the
// dialog's changes come back separately as messages to event().
class CNoteToolFormPen::PenSizeDlgListener : public CNotePenSizeDlg::INotePenSizeDlgListener {
public:
    explicit PenSizeDlgListener(CNoteToolFormPen* form) : m_form(form) {}
    QString GetCurrentPenName() override { return m_form->GetCurrentPenName(); }
    float GetCurrentPenSize() override { return m_form->GetCurrentPenSize(); }
    int GetCurrentPenAlpha() override { return m_form->GetCurrentPenAlpha(); }

private:
    CNoteToolFormPen* m_form;
};

// Both collaborators can be passed in. For a popup made here a raw pointer is kept too, because
// ForgetForm() is not part of INotePresetPopup; it is taken before the move, which leaves the
// local pointer empty.
CNoteToolFormPen::CNoteToolFormPen(QWidget* parent, std::shared_ptr<INotePresetPopup> presets,
                                   std::shared_ptr<INotePenFormPrompts> prompts)
    : CNoteToolForm(parent), m_presets(std::move(presets)), m_prompts(std::move(prompts)) {
    if (!m_presets) {
        auto popup = std::make_shared<CNotePresetPopup>(this);
        m_ownPresets = popup.get();
        m_presets = std::move(popup);
    }
    if (!m_prompts) m_prompts = std::make_shared<BoxPrompts>();
    setObjectName(QStringLiteral("PenForm"));
    Initialise();
}

// The listener objects are members and are freed before the QWidget base deletes the child
// controls, so each control has to drop its listener here first. The popup is shared and can
// outlive the form, hence ForgetForm().
CNoteToolFormPen::~CNoteToolFormPen() {
    if (m_ownPresets != nullptr) m_ownPresets->ForgetForm();
    m_previewButton->SetListener(nullptr);
    for (CNotePenButton* button : m_penButtons) button->SetListener(nullptr);
    m_sizeDialog->SetListener(nullptr);
    // The registration holds a plain pointer to m_penChangeListener, so it ends while that object
    // still exists.
    m_penChangeRegistration.reset();
}

// Builds the controls once, from the constructor. Each listener is made before the first control
// that receives it.
void CNoteToolFormPen::Initialise() {
    m_initialised = true;
    m_penButtonListener = std::make_unique<PenButtonListener>(this);
    for (int i = 0; i < CNotePenButton::kPenCount; ++i) {
        auto* button = new CNotePenButton(this);
        // The id carries the pen index: OnClickedPen() subtracts kFirstPenId to get it back.
        // Create() comes before LoadImagesForId(), which needs the id given here.
        button->Create(QString(), 0, QRect(kPens[i].position, QSize(42, 27)), this,
                       CNotePenButton::kFirstPenId + i, 0);
        button->LoadImagesForId();
        button->SetListener(m_penButtonListener.get());
        button->SetPenName(QLatin1String(kPens[i].name));
        button->setToolTip(KavelString(kPens[i].tooltip));
        connect(button, &CPictureButton::commandIssued, this, &CNoteToolFormPen::OnClickedPen);
        m_penButtons[static_cast<size_t>(i)] = button;
    }
    // The button exists but is not shown, so the loops over kPenCount can treat all slots alike
    // without a null check.
    m_penButtons[kBrush]->hide();

    m_palette = new CNoteColorPalette(this);
    m_palette->SetOwner(this);
    m_palette->setGeometry(kPaletteRect);
    m_palette->show();

    m_previewButton = new CNotePenButton(this);
    m_previewButton->Create(QString(), 0, kPreviewRect, this, CNotePenButton::kPreviewId, 0);
    m_previewButton->LoadImagesForId();
    m_previewButton->SetListener(m_penButtonListener.get());
    m_previewButton->setToolTip(KavelString(59526));
    connect(m_previewButton, &CPictureButton::commandIssued, this,
            [this] { OnClickedPenPreview(); });

    m_penSizeDlgListener = std::make_unique<PenSizeDlgListener>(this);
    m_sizeDialog = new CNotePenSizeDlg(this);
    m_sizeDialog->SetOwner(this);
    m_sizeDialog->SetListener(m_penSizeDlgListener.get());
    m_sizeDialog->setGeometry(kSizeDialogRect);
    m_sizeDialog->hide();

    // Report the current pen when it is one of the buttons'.
    if (ControlCore::NoteHelper* note = GetActiveNoteHelper()) {
        // An unknown name reports nothing here. GetPenNumFromName() would give 0 for it and so
        // press the first button.
        if (note->isCanvasViewAvail() && note->getCanvasHelper() != nullptr) {
            const QString name = note->getCanvasHelper()->getSettingPenName();
            for (int i = 0; i < CNotePenButton::kPenCount; ++i)
                if (name == QLatin1String(kPens[i].name)) ReportPen(i);
        }
    }
}

QString CNoteToolFormPen::PenNameOf(int index) {
    if (index < 0 || index >= CNotePenButton::kPenCount) return {};
    return QLatin1String(kPens[index].name);
}

// Exact, case-sensitive comparison. Since an unknown name gives the same 0 as FountainPen, a
// caller that must tell the two apart has to compare the name itself.
int CNoteToolFormPen::GetPenNumFromName(const QString& name) {
    for (int i = 0; i < CNotePenButton::kPenCount; ++i)
        if (name == QLatin1String(kPens[i].name)) return i;
    return 0;
}

// The inverse of SizeOfLevel(). Level 7 is stored as about 2.1; 2.1 x 10 / 3 is about 7, the
// rounding to a thousandth makes it exactly 7.0, and the cast gives 7. A size between two levels
// is cut down: 2.2 gives 7.333 and so 7 as well.
int CNoteToolFormPen::SizeLevelOf(float size) {
    // A size the form set from a level (level x 0.3 in single precision) lies a hair below or
    // above it: the level is taken to a thousandth first, so that it reads back unchanged.
    const double level = std::floor(static_cast<double>(size) * 10.0 / 3.0 * 1000.0 + 0.5) / 1000.0;
    // Sizes the canvas should never hold give no level past the int range.
    if (!std::isfinite(level)) return 0;
    // Casting a double that does not fit into an int is undefined in C++, so huge values end at
    // plus or minus 1000000000 before the cast.
    if (level >= 1.0e9f) return 1000000000;
    if (level <= -1.0e9f) return -1000000000;
    return static_cast<int>(level);
}

// One level is 0.3 of the canvas's size unit (1080 / 360 = 3, divided by 10), so level 10 gives
// 3.0. The float constants matter: in whole numbers 3 / 10 would be 0.
float CNoteToolFormPen::SizeOfLevel(int level) {
    return ((1080.0f / 360.0f) / 10.0f) * static_cast<float>(level);
}

CNotePenButton* CNoteToolFormPen::GetPenButton(int index) const {
    if (index < 0 || index >= CNotePenButton::kPenCount) return nullptr;
    return m_penButtons[static_cast<size_t>(index)];
}

// Replaces the listener of the preview only; the eight pen buttons keep the form's own. Null puts
// the form's own back. The preview holds a plain pointer, so a foreign listener has to live until
// it is replaced or the form is destroyed.
void CNoteToolFormPen::SetPenButtonListener(CNotePenButton::INotePenButtonListener* listener) {
    m_previewButton->SetListener(listener != nullptr ? listener : m_penButtonListener.get());
}

// m_listenedCanvas is compared but not dereferenced, so it may still name a canvas that is gone.
// The pointer alone is not enough: the registration must also be active.
bool CNoteToolFormPen::ListensTo(const ControlCore::CanvasHelper* canvas) const {
    return canvas != nullptr && canvas == m_listenedCanvas && m_penChangeRegistration.isActive();
}

// One listener object serves one canvas at a time. The old registration is ended first, because a
// plain assignment would register on the new canvas while the old registration was still in force.
void CNoteToolFormPen::FollowCanvas(ControlCore::CanvasHelper* canvas) {
    if (canvas == nullptr || ListensTo(canvas)) return;
    if (!m_penChangeListener) m_penChangeListener = std::make_unique<PenChangeListener>(this);
    m_penChangeRegistration.reset();
    m_penChangeRegistration = canvas->setCanvasHelperPenChangeListener(m_penChangeListener.get());
    m_listenedCanvas = canvas;
}

// A negative minimum or maximum size marks a pen as not loaded, so a pen with minimum 1 and
// maximum -1 is disabled. The canvas must not be null.
void CNoteToolFormPen::EnableLoadedPens(ControlCore::CanvasHelper* canvas) {
    for (int i = 0; i < CNotePenButton::kPenCount; ++i) {
        const QString name = PenNameOf(i);
        const bool loaded =
            canvas->getPenMinSettingValue(name) >= 0 && canvas->getPenMaxSettingValue(name) >= 0;
        m_penButtons[static_cast<size_t>(i)]->setEnabled(loaded);
    }
}

// The name decides whether the palette is enabled, while the colour is read back from the canvas.
// Callers therefore set the pen on the canvas first; otherwise the previous pen's colour would be
// outlined. Without an available canvas only the enabled state changes.
void CNoteToolFormPen::EnablePaletteFor(const QString& penName) {
    const bool enable = penName != QLatin1String("MagicPen");
    m_palette->setEnabled(enable);
    if (enable) m_palette->update();
    // The palette outlines the pen's colour only, on the page that holds it.
    if (ControlCore::NoteHelper* note = GetActiveNoteHelper())
        if (note->isCanvasViewAvail() && note->getCanvasHelper() != nullptr)
            m_palette->ShowColour(note->getCanvasHelper()->getSettingPenColor());
}

// The way from canvas to palette. Should the palette answer with UM_COLOR_CHANGED, the comparison
// in OnColorChanged() stops the round trip.
void CNoteToolFormPen::OnCanvasPenColor(int argb) {
    m_palette->SelectMatchingSwatch(argb);
}

void CNoteToolFormPen::ReportPen(int index) {
    // The current pen's button shows pressed, the others normal.
    for (int i = 0; i < CNotePenButton::kPenCount; ++i)
        m_penButtons[static_cast<size_t>(i)]->SetCheck(i == index ? 1 : 0);
    // A form made without a parent only updates its buttons.
    if (parentWidget() != nullptr)
        SendKavelMessage(parentWidget(), kPenChangedMessage, 0, index, {}, 0);
}

// Reload is called by its name through Qt's meta-object system, so renaming it in the dialog would
// still compile and fail only at run time. A direct call finishes before this method returns; a
// posted one runs later from the event loop and reads the canvas as it is by then.
void CNoteToolFormPen::ReloadSizeDialog(bool post) {
    if (m_sizeDialog == nullptr) return;
    QMetaObject::invokeMethod(m_sizeDialog, "Reload",
                              post ? Qt::QueuedConnection : Qt::DirectConnection);
}

// The preview button gets its values through its listener, so callers write the canvas first and
// call this afterwards.
void CNoteToolFormPen::InvalidatePreview() {
    m_previewButton->InvalidatePreview();
    update();
}

// Turns a control id into a pen index and makes that pen current: kFirstPenId + 4 becomes 4, the
// Marker. The controls are refreshed only after the canvas has accepted the pen, so they do not
// show one that is not in use.
void CNoteToolFormPen::OnClickedPen(int id) {
    ORVI_LOG(1, kPenFormLogPrefix, "OnClickedPen() : controlId : %d", id);
    if (GetActiveNoteHelper() == nullptr) return;
    const int index = id - CNotePenButton::kFirstPenId;
    if (index < 0 || index >= CNotePenButton::kPenCount) {
        ORVI_LOG(1, kPenFormLogPrefix, "OnClickedPen() : RES ID out of range !");
        return;
    }
    // Stored before the canvas is checked, so GetClickedPen() gives the last button pressed, even
    // if the canvas was unavailable or refused the pen.
    m_clickedPen = index;
    ControlCore::NoteHelper* note = AvailableNote("OnClickedPen()");
    if (note == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    // Registering before the pen is set lets a colour change that comes with the new pen reach the
    // palette.
    FollowCanvas(canvas);
    // A pen the canvas refuses leaves the form as it was.
    if (!canvas->setSettingPenName(PenNameOf(index))) {
        ORVI_LOG(1, kPenFormLogPrefix, "OnClickedPen() : pen refused : %s",
                 qPrintable(PenNameOf(index)));
        return;
    }
    canvas->setPresetApplied(false);
    InvalidatePreview();
    EnablePaletteFor(PenNameOf(index));
    ReloadSizeDialog(false);
    ReportPen(index);
}

// Answers 0 without an available canvas and 1 otherwise. A message whose final is 0 is accepted
// but writes nothing.
int CNoteToolFormPen::OnColorChanged(int final, uint32_t word) {
    ControlCore::NoteHelper* note = AvailableNote("OnColorChanged()");
    if (note == nullptr) return 0;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    const int alpha = canvas->getSettingPenAlpha();
    if (final != 0) {
        // The pen keeps its own transparency; the palette gives only the colour. The colour the
        // pen has already is not set again, so that the palette's own echo of it ends here.
        const int argb = NotePaletteColor::WordToArgbWithAlpha(word, alpha);
        if (argb == canvas->getSettingPenColor()) return 1;
        canvas->setSettingPenColor(argb);
        InvalidatePreview();
    }
    return 1;
}

// Answers 0 on success and -1 without a canvas, unlike OnColorChanged(), where 1 means handled.
// The level is converted before it is stored: level 20 sets a size of 6.0.
int CNoteToolFormPen::OnPenSizeChanged(int level) {
    ControlCore::NoteHelper* note = AvailableNote("OnPenSizeChanged()");
    if (note == nullptr) return -1;
    note->getCanvasHelper()->setSettingPenSize(SizeOfLevel(level));
    InvalidatePreview();
    return 0;
}

// Changes the transparency and leaves the colour itself alone. The palette is repainted as well,
// which a change of size does not need.
int CNoteToolFormPen::OnPenAlphaChanged(int alpha) {
    ControlCore::NoteHelper* note = AvailableNote("OnPenAlphaChanged()");
    if (note == nullptr) return -1;
    note->getCanvasHelper()->setSettingPenAlpha(alpha);
    InvalidatePreview();
    m_palette->update();
    return 0;
}

// A click outside the add mark goes straight to the list. A click on the mark tries to store the
// current pen first, and the list then opens unless an equal preset was found.
void CNoteToolFormPen::OnClickedPenPreview() {
    ORVI_LOG(1, kPenFormLogPrefix, "OnClickedPenPreview()");
    ControlCore::NoteHelper* note = AvailableNote("OnClickedPenPreview()");
    if (note == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    if (m_previewButton->TakeAddMarkClicked() != 0) {
        // With 35 presets one more can be added; with 36 the message appears instead, and the list
        // still opens after it.
        if (canvas->getPresetCount() >= kMaxPresets) {
            QString message = KavelString(59545);
            // The number is put in by text replacement, so the resource string is never used as a
            // printf format.
            message.replace(QLatin1String("%d"), QString::number(kMaxPresets));
            m_prompts->ShowLimit(this, KavelString(57344), message, KavelString(59441));
        } else if (canvas->addPreset()) {
            // addPreset() answering true leads here: the message is shown and the list stays
            // closed.
            m_prompts->ShowExists(this, KavelString(57344), KavelString(3359));
            return;
        }
    }
    // The count is taken after a possible addPreset(), so that the list opens with the new entry
    // included.
    m_presets->SetPresetCount(canvas->getPresetCount());
    // The list starts 2 pixels left of the button and on its last pixel row: with a height of 40
    // that is y = 39, which leaves no gap between the two.
    m_presets->ShowAt(m_previewButton->mapToGlobal(QPoint(-2, m_previewButton->height() - 1)));
}

QString CNoteToolFormPen::GetCurrentPenName() {
    ControlCore::NoteHelper* note = AvailableNote("GetCurrentPenName()");
    return note != nullptr ? note->getCanvasHelper()->getSettingPenName() : QString();
}

float CNoteToolFormPen::GetCurrentPenSize() {
    ControlCore::NoteHelper* note = AvailableNote("GetCurrentPenSize()");
    return note != nullptr ? note->getCanvasHelper()->getSettingPenSize() : 0.0f;
}

int CNoteToolFormPen::GetCurrentPenColor() {
    ControlCore::NoteHelper* note = AvailableNote("GetCurrentPenColor()");
    return note != nullptr ? note->getCanvasHelper()->getSettingPenColor() : 0;
}

// The 0 given without a canvas cannot be told from a fully transparent pen.
int CNoteToolFormPen::GetCurrentPenAlpha() {
    ControlCore::NoteHelper* note = AvailableNote("GetCurrentPenAlpha()");
    return note != nullptr ? note->getCanvasHelper()->getSettingPenAlpha() : 0;
}

// Without a canvas the answer is -1, because 0 is a real level: a size of 0.2 gives 0.667 and so
// level 0.
int CNoteToolFormPen::GetCurrentPenSizeLevel() {
    ControlCore::NoteHelper* note = AvailableNote("GetCurrentPenSizeLevel()");
    return note != nullptr ? SizeLevelOf(note->getCanvasHelper()->getSettingPenSize()) : -1;
}

void CNoteToolFormPen::DrawPenPreview(QPainter* painter, int left, int top, int right, int bottom) {
    ControlCore::NoteHelper* note = AvailableNote("DrawPenPreview()");
    if (note != nullptr) note->getCanvasHelper()->drawPenPreview(painter, left, top, right, bottom);
}

// The frame is fixed in the painter's own coordinates, so a caller drawing several entries has to
// move the painter's origin for each one.
void CNoteToolFormPen::DrawPenPresetPreview(QPainter* painter, int index) {
    ControlCore::NoteHelper* note = AvailableNote("DrawPenPresetPreview()");
    if (note != nullptr) note->getCanvasHelper()->drawPresetPreview(painter, 0, 6, 168, 40, index);
}

// Applies a stored preset and then refreshes the same controls as OnClickedPen().
void CNoteToolFormPen::SelectPresetByIndex(int index) {
    ControlCore::NoteHelper* note = AvailableNote("SelectPresetByIndex()");
    if (note == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    // A position past the stored presets (the list's answer for an entry it no longer has)
    // chooses nothing.
    if (index < 0 || index >= canvas->getPresetCount()) return;
    canvas->setPresetToCanvas(index);
    // The preset decides the pen, so the name is read only after the preset has been put on the
    // canvas.
    const QString name = canvas->getSettingPenName();
    ReportPen(GetPenNumFromName(name));
    InvalidatePreview();
    EnablePaletteFor(name);
    ReloadSizeDialog(false);
}

// Changes the canvas's presets only. The popup gets a new count from OnClickedPenPreview() or
// SyncFromCanvas(), not from here.
void CNoteToolFormPen::DeletePresetByIndex(int index) {
    ControlCore::NoteHelper* note = AvailableNote("DeletePresetByIndex()");
    if (note == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    if (index >= 0 && index < canvas->getPresetCount()) canvas->deletePreset(index);
}

// An index outside the stored presets gives an empty name, and the size and alpha queries below
// give -1 in the same case. The info is fetched anew at each call, so an index is valid only until
// the presets change.
QString CNoteToolFormPen::GetPresetPenName(int index) {
    ControlCore::NoteHelper* note = AvailableNote("GetPresetPenName()");
    if (note == nullptr || index < 0 || index >= note->getCanvasHelper()->getPresetCount())
        return {};
    Orvi::OrviSettingPenInfo info;
    note->getCanvasHelper()->getPresetInfo(info, index);
    return stringToCString(info.name);
}

float CNoteToolFormPen::GetPresetPenSize(int index) {
    ControlCore::NoteHelper* note = AvailableNote("GetPresetPenSize()");
    if (note == nullptr || index < 0 || index >= note->getCanvasHelper()->getPresetCount())
        return -1.0f;
    Orvi::OrviSettingPenInfo info;
    note->getCanvasHelper()->getPresetInfo(info, index);
    return info.size;
}

int CNoteToolFormPen::GetPresetPenAlpha(int index) {
    ControlCore::NoteHelper* note = AvailableNote("GetPresetPenAlpha()");
    if (note == nullptr || index < 0 || index >= note->getCanvasHelper()->getPresetCount())
        return -1;
    Orvi::OrviSettingPenInfo info;
    note->getCanvasHelper()->getPresetInfo(info, index);
    // The alpha is the top byte. The cast to unsigned comes before the shift: 0x80FF0000 gives
    // 128, where shifting a negative int would carry the sign along and give -128.
    return static_cast<int>(static_cast<uint32_t>(info.color) >> 24);
}

// Brings the whole form in line with the active note's canvas; without one, all controls stay as
// they were. The pen name is read once and used for the button, the palette and the canvas alike.
void CNoteToolFormPen::SyncFromCanvas() {
    ControlCore::NoteHelper* note = AvailableNote("SyncFromCanvas()");
    if (note == nullptr) return;
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    const QString name = canvas->getSettingPenName();
    canvas->setSettingPenName(name);
    EnableLoadedPens(canvas);
    FollowCanvas(canvas);
    ReportPen(GetPenNumFromName(name));
    EnablePaletteFor(name);
    // Posted, so the dialog reads the canvas after the rest of this method has run.
    ReloadSizeDialog(true);
    // The presets are reloaded before they are counted; the other way round the popup would get
    // the old number.
    canvas->ReloadPenPresetData();
    m_presets->SetPresetCount(canvas->getPresetCount());
    InvalidatePreview();
}

// Takes over the program's own messages and leaves all other events to the base class. A message
// it does not know is also consumed, with the result 0.
bool CNoteToolFormPen::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return CNoteToolForm::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    switch (message.message) {
        case UM_COLOR_CHANGED:
            message.result =
                OnColorChanged(message.wParam != 0 ? 1 : 0, static_cast<uint32_t>(message.lParam));
            break;
        case UM_PEN_SIZE_CHANGED:
            // The value is limited rather than simply cast, since a cast would keep only the low
            // 32 bits: 0x100000005 would turn into 5, whereas here it becomes INT32_MAX.
            message.result = OnPenSizeChanged(
                static_cast<int>(message.lParam < INT32_MIN
                                     ? INT32_MIN
                                     : (message.lParam > INT32_MAX ? INT32_MAX : message.lParam)));
            break;
        case UM_PEN_ALPHA_CHANGED:
            message.result = OnPenAlphaChanged(
                static_cast<int>(message.lParam < INT32_MIN
                                     ? INT32_MIN
                                     : (message.lParam > INT32_MAX ? INT32_MAX : message.lParam)));
            break;
        // The answer is 1 whether or not the list was open.
        case CNoteToolDlg::UM_CLOSE_POPUPS:
            if (m_presets->IsVisible()) m_presets->Hide();
            message.result = 1;
            break;
        // The form has nothing of its own to change here and hands the message on to the size
        // dialog.
        case CNoteToolDlg::UM_REPLAY_STATE:
            if (m_sizeDialog != nullptr)
                SendKavelMessage(m_sizeDialog, CNoteToolDlg::UM_REPLAY_STATE, 0, 0, {}, 0);
            message.result = 1;
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

void CNoteToolFormPen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kFormBackground));
}

void CNoteToolFormPen::showEvent(QShowEvent* event) {
    CNoteToolForm::showEvent(event);
    // Initialise() leaves the dialog hidden, so this is where it first appears.
    if (m_sizeDialog != nullptr) m_sizeDialog->show();
}
