/*
 * Builds the text controls of the tool dialog, shows the canvas's text settings in them, and turns
 * presses, list choices, typed sizes and message events into changes. m_setting is the shared
 * copy: handlers such as SetAlignment read it from the canvas, change one field and hand the whole
 * back through ApplySetting. m_nTextObjectState picks the route: at 1 font, size, style, alignment
 * and colour changes go to the text object connector, at 2 ApplySetting also repaints the canvas.
 * Canvas sizes are box sizes times m_fSizeScale, so RefreshSizeScale has to run before
 * RefreshControls, as showEvent does.
 */
#include "Note/NoteToolFormText.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "AppFont/AppFont.h"
#include "CanvasHelper/CanvasHelper.h"
#include "Common/ColorButton.h"
#include "Common/ComboBoxEdit.h"
#include "Common/KavelMessage.h"
#include "Common/SelectButton.h"
#include "Note/NoteActiveNote.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "SettingView/SettingView.h"
#include "StringConversions/StringConversions.h"
#include "orvi/List.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/String.h"

namespace {

// Shared by paintEvent and the m_clrBack of the boxes and buttons, so the controls blend into the
// form; change it here and both follow.
constexpr QRgb kBackground = 0xFFFAFAFA;
constexpr int kComboFontKind = 1, kComboSizeKind = 2;
// Both ends are allowed: TypedSize refuses a number outside them, while ShowCanvasSize clamps to
// them.
constexpr int kMinSize = 8, kMaxSize = 64;
// In canvas units, not box units: ShowCanvasSize stores it in m_setting.size without multiplying
// by the scale.
constexpr float kResetCanvasSize = 10.0f;

// A function-local static is built at the first call, so SetLookup may run during another unit's
// static initialisation without meeting an unbuilt object. Runner() below relies on the same.
CNoteTextObjectConnector::Lookup& ConnectorLookup() {
    static CNoteTextObjectConnector::Lookup lookup;
    return lookup;
}

CNoteToolFormText::PaletteRunner& Runner() {
    static CNoteToolFormText::PaletteRunner runner;
    return runner;
}

// The constructed note's canvas; null without one.
ControlCore::CanvasHelper* ConstructedCanvas() {
    ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper();
    if (note == nullptr || !note->isConstructed()) return nullptr;
    return note->getCanvasHelper();
}

// Translates in the "Kavel" context, so the literals in the constructor's tips table are the
// lookup keys; a text without a translation comes back as it is.
QString Tip(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

// A size box text that is a whole number of the box's range; 0 for any other.
int TypedSize(const QString& text) {
    // Surrounding blanks are trimmed, so " 12 " gives 12. An empty text, "12.5", "7" and "65" all
    // give 0, which can't be mistaken for a size because the range starts at 8.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < kMinSize || value > kMaxSize) return 0;
    return value;
}

// The registry's entries: canvas font names and display names by position.
struct FontEntry {
    QString canvasName;
    QString displayName;
    QString family;
};

// In the registry's list order (the program's own fonts first, then the system's families).
std::vector<FontEntry> RegistryEntries() {
    // Built anew on each call rather than kept, so callers see the registry as it stands then. An
    // absent list gives no entries.
    std::vector<FontEntry> entries;
    Orvi::List* list = AppFont::getFontList();
    if (list == nullptr) return entries;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* display = static_cast<Orvi::String*>(list->Get(i));
        Orvi::String* key = display != nullptr ? AppFont::getFontFileName(display) : nullptr;
        // A font without a file name is left out, so a position here can differ from its position
        // in the registry's own list. The font box is filled from this same function, which is
        // what lets OnFontChosen use a list row as an index.
        if (key == nullptr) continue;
        FontEntry entry;
        entry.canvasName = stringToCString(key);
        entry.displayName = stringToCString(display);
        entry.family = entry.displayName;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

void CNoteTextObjectConnector::SetLookup(Lookup lookup) {
    ConnectorLookup() = std::move(lookup);
}

INoteTextObjectConnector* CNoteTextObjectConnector::Get() {
    // Null both when no lookup is installed and when the lookup finds no connector; callers have
    // to test the result each time.
    return ConnectorLookup() ? ConnectorLookup()() : nullptr;
}

void CNoteToolFormText::SetPaletteRunner(PaletteRunner runner) {
    Runner() = std::move(runner);
}

// Lets the line spacing pop-up report to the form without the form itself being a listener. The
// form owns this object, so m_owner stays valid for as long as the listener exists.
class CNoteToolFormText::LineSpaceListener : public CNoteLineSpaceDlg::INoteLineSpaceDlgListener {
public:
    explicit LineSpaceListener(CNoteToolFormText* owner) : m_owner(owner) {}
    void onLineSpaceChanged(int type, float value) override {
        m_owner->OnLineSpaceChanged(type, value);
    }

private:
    CNoteToolFormText* m_owner;
};

// Swaps the red and blue bytes and keeps alpha and green: 0xFF112233 has b = 0x11, g = 0x22, r =
// 0x33 and becomes 0xFF332211. ArgbToWord is the exact inverse. Settings and connectors take ARGB,
// the colour buttons take the word, so each crossing needs one of the two.
int CNoteToolFormText::WordToArgb(unsigned word) {
    const unsigned a = word >> 24, b = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, r = word & 0xFF;
    return static_cast<int>((a << 24) | (r << 16) | (g << 8) | b);
}

unsigned CNoteToolFormText::ArgbToWord(int argb) {
    const unsigned v = static_cast<unsigned>(argb);
    const unsigned a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return (a << 24) | (b << 16) | (g << 8) | r;
}

CNoteToolFormText::CNoteToolFormText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TextForm"));
    // The combo boxes.
    m_fontBox = new CSkinCombo();
    // The font box is read-only and can be changed from its list alone; the size box below takes
    // typed digits as well, which is why only that one has a CBN_EDITCHANGE path in OnComboNotify.
    m_fontBox->Create(ES_READONLY, QRect(7, 1, 103, 32), this, IDC_FONT);
    m_fontBox->SetType(kComboFontKind);
    m_fontBox->SetImages(846, 848, 847, 846);
    m_fontBox->m_clrBack = kBackground;
    m_sizeBox = new CSkinCombo();
    m_sizeBox->Create(ES_NUMBER, QRect(115, 1, 45, 32), this, IDC_SIZE);
    m_sizeBox->SetType(kComboSizeKind);
    m_sizeBox->SetImages(849, 851, 850, 849);
    m_sizeBox->m_clrBack = kBackground;
    for (CSkinCombo* box : {m_fontBox, m_sizeBox})
        connect(box, &CSkinCombo::comboNotify, this,
                [this](int id, int code) { OnComboNotify(id, code); });

    // The four numbers are image ids in the order normal, pressed, hover, disabled, as n, p, h and
    // d are handed on. Every button reports through OnCommand with its own id, so a new button
    // also needs a case there.
    auto makeSelect = [this](int id, const QRect& rect, unsigned n, unsigned p, unsigned h,
                             unsigned d) {
        auto* button = new CSelectButton(this);
        button->Create(QString(), 0, rect, this, id, 0);
        button->SetImages(n, p, h, d, 0);
        button->m_clrBack = kBackground;
        connect(button, &CPictureButton::commandIssued, this, [this](int cmd) { OnCommand(cmd); });
        return button;
    };
    auto makeColor = [this](int id, const QRect& rect, unsigned n, unsigned p, unsigned h,
                            unsigned d, int show) {
        auto* button = new CColorButton(this);
        button->Create(QString(), 0, rect, this, id, 0);
        button->SetImages(n, p, h, d, show);
        button->m_clrBack = kBackground;
        connect(button, &CPictureButton::commandIssued, this, [this](int cmd) { OnCommand(cmd); });
        return button;
    };
    m_bold = makeSelect(IDC_BOLD, QRect(7, 32, 30, 32), 748, 771, 749, 748);
    m_italic = makeSelect(IDC_ITALIC, QRect(37, 32, 30, 32), 750, 772, 761, 750);
    m_underline = makeSelect(IDC_UNDERLINE, QRect(67, 32, 30, 32), 751, 773, 762, 751);
    const int alignIds[4] = {IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, IDC_ALIGN_RIGHT, IDC_ALIGN_JUSTIFY};
    for (int i = 0; i < 4; ++i) {
        const unsigned u = static_cast<unsigned>(i);
        // Position and images advance with i: the third button, i = 2, stands at x = 67 and uses
        // images 755, 777, 766 and 755. The order of m_align is therefore left, center, right,
        // justify, which ShowAlignment and SetAlignment depend on.
        m_align[i] = makeSelect(alignIds[i], QRect(7 + 30 * i, 64, 30, 32), 753 + u, 775 + u,
                                764 + u, 753 + u);
    }
    m_textColor = makeColor(IDC_TEXT_COLOR, QRect(99, 32, 38, 32), 752, 774, 763, 752, 1);
    // The colour strip inside the button. A QRect made from two points includes both corners, so
    // this one is 15 wide and 3 high, not 14 by 2.
    m_textColor->m_rcColor = QRect(QPoint(5, 21), QPoint(19, 23));
    m_lineSpace = makeColor(IDC_LINE_SPACE, QRect(129, 64, 39, 32), 758, 779, 768, 758, 0);
    m_fillColor = makeColor(IDC_FILL_COLOR, QRect(9, 96, 41, 32), 759, 780, 769, 1855, 1);
    m_fillColor->m_rcColor = QRect(QPoint(4, 23), QPoint(21, 26));
    m_lineColor = makeColor(IDC_LINE_COLOR, QRect(52, 96, 41, 32), 760, 781, 770, 1856, 1);
    m_lineColor->m_rcColor = QRect(QPoint(5, 23), QPoint(22, 26));
    m_bringFront = makeSelect(IDC_BRING_FRONT, QRect(95, 96, 30, 32), 782, 784, 783, 1857);
    m_sendBack = makeSelect(IDC_SEND_BACK, QRect(125, 96, 30, 32), 785, 787, 786, 1858);

    // The lists.
    AppFont::construct();
    // Rows are added in the order of RegistryEntries, so that a row number can stand for an entry
    // later.
    for (const FontEntry& entry : RegistryEntries())
        m_fontBox->GetList().addItem(entry.displayName);
    // Sizes below 10 get a leading blank, "%2d" turning 8 into " 8". OnSizeChosen goes by the row
    // and not by this text, so row i must stay kSizes[i].
    for (int size : kSizes) m_sizeBox->GetList().addItem(QString::asprintf("%2d", size));

    m_lineSpaceDlg = new CNoteLineSpaceDlg(this);
    m_lineSpaceListener = std::make_unique<LineSpaceListener>(this);
    m_lineSpaceDlg->SetListener(m_lineSpaceListener.get());
    m_lineSpaceDlg->SetToggleButton(m_lineSpace);

    const std::pair<QWidget*, const char*> tips[] = {
        {m_fontBox, "Font"},
        {m_sizeBox, "Font size"},
        {m_bold, "Bold"},
        {m_italic, "Italic"},
        {m_underline, "Underline"},
        {m_textColor, "Text color"},
        {m_align[0], "Align left"},
        {m_align[1], "Center"},
        {m_align[2], "Align right"},
        {m_align[3], "Justify"},
        {m_lineSpace, "Line spacing"},
        {m_fillColor, "Shape fill"},
        {m_lineColor, "Shape outline"},
        {m_bringFront, "Bring to front"},
        {m_sendBack, "Send to back"},
    };
    for (const auto& [widget, text] : tips) widget->setToolTip(Tip(text));

    m_bInitialised = true;
}

CNoteToolFormText::~CNoteToolFormText() {
    // The listener is a member and is destroyed before the QWidget base deletes its child widgets.
    // Clearing it here keeps the pop-up from holding a dangling pointer in between.
    if (m_lineSpaceDlg != nullptr) m_lineSpaceDlg->SetListener(nullptr);
}

// Maps a control id to its widget, null for an unknown id. OpenColorPalette uses it to find the
// button it anchors the pop-up to.
QWidget* CNoteToolFormText::GetControl(int id) const {
    switch (id) {
        case IDC_FONT:
            return m_fontBox;
        case IDC_SIZE:
            return m_sizeBox;
        case IDC_BOLD:
            return m_bold;
        case IDC_ITALIC:
            return m_italic;
        case IDC_UNDERLINE:
            return m_underline;
        case IDC_ALIGN_LEFT:
            return m_align[0];
        case IDC_ALIGN_CENTER:
            return m_align[1];
        case IDC_ALIGN_RIGHT:
            return m_align[2];
        case IDC_ALIGN_JUSTIFY:
            return m_align[3];
        case IDC_TEXT_COLOR:
            return m_textColor;
        case IDC_LINE_SPACE:
            return m_lineSpace;
        case IDC_FILL_COLOR:
            return m_fillColor;
        case IDC_LINE_COLOR:
            return m_lineColor;
        case IDC_BRING_FRONT:
            return m_bringFront;
        case IDC_SEND_BACK:
            return m_sendBack;
        default:
            return nullptr;
    }
}

// Takes exactly one style bit; a combination of bits or an unknown value gives null, which
// ShowStyle and ToggleStyle treat as nothing to do.
CSelectButton* CNoteToolFormText::StyleButton(int bit) const {
    switch (bit) {
        case Orvi::OrviSettingTextInfo::STYLE_BOLD:
            return m_bold;
        case Orvi::OrviSettingTextInfo::STYLE_ITALIC:
            return m_italic;
        case Orvi::OrviSettingTextInfo::STYLE_UNDERLINE:
            return m_underline;
        default:
            return nullptr;
    }
}

void CNoteToolFormText::RefreshSizeScale() {
    // Set first, so that an early return for a missing canvas or setting view leaves a scale that
    // can still be divided by.
    m_fSizeScale = kDefaultScale;
    ControlCore::CanvasHelper* canvas = ConstructedCanvas();
    if (canvas == nullptr || canvas->getSettingView() == nullptr) return;
    m_fSizeScale = SizeScaleOf(canvas->getSettingView()->getDensity());
}

float CNoteToolFormText::SizeScaleOf(float density) {
    // The sizes are divided by the truncated scale: below 1 it would divide by nothing.
    return std::isfinite(density) && density >= 1.0f ? density : kDefaultScale;
}

// Without a constructed canvas m_setting keeps its earlier values. Handlers call this before
// changing a field because ApplySetting writes the whole setting, and stale fields would overwrite
// newer ones on the canvas.
void CNoteToolFormText::ReadSetting() {
    if (ControlCore::CanvasHelper* canvas = ConstructedCanvas())
        canvas->getTextSettingInfo(m_setting);
}

// Writes m_setting to the canvas in any state; the repaint and the focus follow in state 2 alone.
// A focus of 1 hands the keyboard to the canvas's text box when its current control is one, while
// 0 leaves it where it is, as for a previewed list choice or a text colour.
void CNoteToolFormText::ApplySetting(int focus) {
    ControlCore::CanvasHelper* canvas = ConstructedCanvas();
    if (canvas == nullptr) return;
    canvas->setTextSettingInfo(m_setting);
    if (m_nTextObjectState != 2) return;
    if (focus == 1) {
        if (auto* box = dynamic_cast<Orvi::OrviControlTextBox*>(canvas->getControl()))
            box->SetFocus();
    }
    if (ControlCore::NoteHelper* note = CNoteActiveNote::GetActiveNoteHelper())
        note->invalidateCanvas();
}

void CNoteToolFormText::ReturnFocusToTextBox() {
    if (m_nTextObjectState != 2) return;
    // Queued: the control's own focus handling (a list closing, a button taking the press) runs
    // first.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the state may have changed since the call was queued. An open
        // pop-up or list keeps the focus, otherwise the text box would take the keyboard away from
        // it.
        if (m_nTextObjectState != 2 || m_lineSpaceDlg->isVisible()) return;
        for (CSkinCombo* box : {m_fontBox, m_sizeBox})
            if (box->GetPopup().isVisible()) return;
        ControlCore::CanvasHelper* canvas = ConstructedCanvas();
        if (canvas == nullptr) return;
        if (auto* box = dynamic_cast<Orvi::OrviControlTextBox*>(canvas->getControl()))
            box->SetFocus();
    });
}

// Tries the canvas name first, then the entry for the family that is really drawn, and blanks the
// box if neither is listed. It changes the box's text and font but neither the setting nor the
// canvas.
void CNoteToolFormText::ShowFontName(const QString& canvasName) {
    const std::vector<FontEntry> entries = RegistryEntries();
    const auto show = [this](const FontEntry& entry) {
        m_fontBox->SetEditText(entry.displayName);
        m_fontBox->SetEditFont(entry.family);
    };
    for (const FontEntry& entry : entries) {
        if (entry.canvasName == canvasName) {
            show(entry);
            return;
        }
    }
    // A font that is not installed here (the default Roboto on most systems) is drawn with the
    // system's sans-serif family, as the canvas takes it: the box names the family the text shows.
    if (!canvasName.isEmpty()) {
        const QString drawn = QFontInfo(QFont(QStringLiteral("sans-serif"))).family();
        for (const FontEntry& entry : entries) {
            if (entry.family == drawn) {
                show(entry);
                return;
            }
        }
    }
    m_fontBox->SetEditText(QString());
}

// Turns a canvas size into the box's number: at scale 2 a size of 25 gives 12, and 200 gives 100,
// shown as 64. A negative or NaN result is more than a display matter: it stores the reset size
// and writes the setting to the canvas.
void CNoteToolFormText::ShowCanvasSize(float size) {
    // Integer division of the truncated size by the truncated scale; a size that is not a
    // number counts as negative.
    const double n = std::trunc(std::trunc(double(size)) / std::trunc(double(m_fSizeScale)));
    if (std::isnan(n) || n < 0) {
        m_setting.size = kResetCanvasSize;
        ApplySetting(1);
        return;
    }
    // A canvas size smaller than one unit of the scale, such as 1 at scale 2, leaves the box as it
    // was.
    if (n == 0) return;
    const int shown = static_cast<int>(std::clamp(n, double(kMinSize), double(kMaxSize)));
    m_sizeBox->SetEditText(QString::number(shown));
}

void CNoteToolFormText::ShowAlignment(int align) {
    // Alignment 0 left, 1 right, 2 center, 3 justify; the buttons stand left, center, right,
    // justify.
    static constexpr int kButtonOf[4] = {0, 2, 1, 3};
    if (align < 0 || align > 3) return;
    // Sets all four, so the previous button is unchecked in the same pass: alignment 1 (right)
    // checks button 2 and clears 0, 1 and 3.
    for (int i = 0; i < 4; ++i) m_align[i]->SetCheck(i == kButtonOf[align] ? 1 : 0);
}

void CNoteToolFormText::ShowStyle(int bit, bool on) {
    if (CSelectButton* button = StyleButton(bit)) button->SetCheck(on ? 1 : 0);
}

void CNoteToolFormText::RefreshControls() {
    for (QWidget* w : {static_cast<QWidget*>(m_bold), static_cast<QWidget*>(m_italic),
                       static_cast<QWidget*>(m_underline)})
        w->update();
    for (CSelectButton* b : m_align) b->update();
    // Has to come before the Show calls, which draw from m_setting.
    ReadSetting();
    ShowFontName(stringToCString(m_setting.font));
    ShowCanvasSize(m_setting.size);
    for (int bit : {1, 2, 4}) ShowStyle(bit, (m_setting.style & bit) != 0);
    ShowAlignment(m_setting.align);
    m_textColor->SetColor(ArgbToWord(m_setting.color));
    // Forces full alpha but leaves 0 as it is, so "no colour" doesn't turn into opaque black:
    // 0x80FF0000 becomes 0xFFFF0000, and 0 stays 0.
    auto opaque = [](int argb) { return argb == 0 ? 0 : static_cast<int>(argb | 0xFF000000u); };
    const bool selected = m_nTextObjectState == 1;
    if (selected) {
        INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
        m_fillColor->SetColor(ArgbToWord(opaque(m_setting.backgroundColor)));
        m_lineColor->SetColor(ArgbToWord(opaque(connector ? connector->getLineColor() : 0)));
    } else {
        INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
        m_fillColor->SetColor(ArgbToWord(m_setting.backgroundColor));
        m_lineColor->SetColor(ArgbToWord(opaque(connector ? connector->getLineColor() : 0)));
    }
    // Fill, outline and stacking act on a selected text object, so these four are enabled in state
    // 1 and disabled in any other.
    for (QWidget* w : {static_cast<QWidget*>(m_fillColor), static_cast<QWidget*>(m_lineColor),
                       static_cast<QWidget*>(m_bringFront), static_cast<QWidget*>(m_sendBack)})
        w->setEnabled(selected);
}

// The preview flag is read before the dispatch because OnFontChosen and OnSizeChosen clear it;
// read afterwards, a previewed choice would look final and pull the focus out of the open list.
void CNoteToolFormText::OnComboNotify(int id, int code) {
    // A choice previewed in the open list leaves the focus in the list.
    const bool preview = (id == IDC_FONT ? m_fontBox : m_sizeBox)->m_bPreview != 0;
    if (id == IDC_FONT && code == CBN_SELCHANGE)
        OnFontChosen();
    else if (id == IDC_SIZE && code == CBN_SELCHANGE)
        OnSizeChosen();
    else if (id == IDC_SIZE && code == CBN_EDITCHANGE)
        OnSizeTyped();
    if (!preview) ReturnFocusToTextBox();
}

void CNoteToolFormText::OnFontChosen() {
    // Kept before the flag is cleared, and used at the end to choose between focusing the text box
    // (a final choice) and leaving the focus in the list (a preview).
    const int own = m_fontBox->m_bPreview;
    m_fontBox->m_bPreview = 0;
    const std::vector<FontEntry> entries = RegistryEntries();
    const QString text = m_fontBox->GetText();
    // The box's text decides first and the first entry with that display name wins; the list row
    // is the fallback when no name matches.
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].displayName == text) index = static_cast<int>(i);
        if (index >= 0) break;
    }
    if (index < 0) {
        // The list's place counts only when the registry has it.
        const int row = m_fontBox->GetList().currentRow();
        if (row < 0 || row >= static_cast<int>(entries.size())) return;
        index = row;
    }
    const FontEntry& family = entries[static_cast<size_t>(index)];
    if (family.canvasName.isEmpty()) return;
    if (m_nTextObjectState == 1) {
        // The connector is given the display name, whereas the canvas setting further down takes
        // the canvas name in UTF-8. The two are not interchangeable.
        if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
            connector->setFontName(family.displayName);
        return;
    }
    ReadSetting();
    if (m_setting.font == nullptr) return;
    // Changes the setting's own string in place, hence the null test before it. If the string
    // can't be set, nothing is sent to the canvas.
    if (!m_setting.font->Set(family.canvasName.toUtf8().constData())) return;
    ApplySetting(own != 0 ? 0 : 1);
}

void CNoteToolFormText::OnSizeChosen() {
    const int own = m_sizeBox->m_bPreview;
    m_sizeBox->m_bPreview = 0;
    // The value is the chosen entry's, never its text read back.
    const int row = m_sizeBox->GetList().currentRow();
    if (row < 0 || row >= static_cast<int>(std::size(kSizes))) return;
    // Box units to canvas units: an entry of 12 at scale 2 is stored as 24, which ShowCanvasSize
    // turns back into 12.
    const float value = static_cast<float>(kSizes[row]) * m_fSizeScale;
    ReadSetting();
    m_setting.size = value;
    if (m_nTextObjectState == 1) {
        if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
            connector->setFontSize(value);
        return;
    }
    ApplySetting(own != 0 ? 0 : 1);
}

// Takes the number typed into the edit part. The setting is read before the check because both
// outcomes need it: a refused text is replaced by the size in force, an accepted one becomes the
// new size.
void CNoteToolFormText::OnSizeTyped() {
    QLineEdit* edit = m_sizeBox->GetEditPart().GetEdit();
    if (edit == nullptr) return;
    const int typed = TypedSize(edit->text());
    ReadSetting();
    if (typed == 0) {
        // Nothing the box can show: it shows the size in force again.
        ShowCanvasSize(m_setting.size);
        return;
    }
    const float value = static_cast<float>(typed) * m_fSizeScale;
    m_setting.size = value;
    // Rewrites the text in plain form, so a typed " 012" ends up as 12.
    m_sizeBox->SetEditText(QString::number(typed));
    if (m_nTextObjectState == 1) {
        if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
            connector->setFontSize(value);
        return;
    }
    ApplySetting(1);
}

void CNoteToolFormText::ToggleStyle(int bit) {
    CSelectButton* button = StyleButton(bit);
    if (button == nullptr) return;
    // The button's check mark, not m_setting.style, decides the new state, so ShowStyle must have
    // kept it in step with the text. The style bit is then set or cleared to match, leaving the
    // other bits alone.
    const bool on = button->m_bChecked == 0;
    button->SetCheck(on ? 1 : 0);
    if (on)
        m_setting.style |= bit;
    else
        m_setting.style &= ~bit;
    if (m_nTextObjectState == 1) {
        if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
            connector->setFontStyle(bit, on);
        return;
    }
    ApplySetting(1);
}

void CNoteToolFormText::SetAlignment(int buttonId) {
    // Button id to alignment value, listed in the order of m_align. Center and right cross over:
    // the second button means 2 and the third means 1, mirroring kButtonOf in ShowAlignment.
    static constexpr std::pair<int, int> kAlignOf[4] = {
        {IDC_ALIGN_LEFT, 0}, {IDC_ALIGN_CENTER, 2}, {IDC_ALIGN_RIGHT, 1}, {IDC_ALIGN_JUSTIFY, 3}};
    int button = -1, align = -1;
    for (int i = 0; i < 4; ++i) {
        if (kAlignOf[i].first == buttonId) {
            button = i;
            align = kAlignOf[i].second;
        }
    }
    // The unknown id is tested first, since -1 must not index m_align. Pressing the checked button
    // changes nothing, so unlike a style an alignment can't be switched off, just replaced.
    if (button < 0 || m_align[button]->m_bChecked != 0) return;
    for (int i = 0; i < 4; ++i) m_align[i]->SetCheck(i == button ? 1 : 0);
    ReadSetting();
    m_setting.align = align;
    if (m_nTextObjectState == 1) {
        if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
            connector->setFontAlign(align);
        return;
    }
    ApplySetting(1);
}

void CNoteToolFormText::ToggleLineSpacePopup() {
    const QRect button(m_lineSpace->mapToGlobal(QPoint(0, 0)), m_lineSpace->size());
    int x = button.left();
    // QRect::bottom() is the last row inside the button, so the first + 1 reaches its lower edge
    // and the second leaves a one pixel gap: a button from 100 with height 32 has bottom() 131 and
    // the pop-up opens at 133.
    const int y = button.bottom() + 1 + 1;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->virtualGeometry().width() : 0;
    // Moves the pop-up left when fewer than 140 pixels remain beside the button: with a width of
    // 1920 and a button edge at 1800, 1940 exceeds 1920 and x becomes 1696.
    if (screenWidth < button.right() + 1 + 140) x = screenWidth - 224;
    m_lineSpaceDlg->setGeometry(x, y, 149, 54);
    // The button works as a toggle: a second press closes the pop-up and leaves the setting
    // unread.
    if (m_lineSpaceDlg->isVisible()) {
        m_lineSpaceDlg->CloseAll();
        return;
    }
    ReadSetting();
    const int type = m_setting.lineSpacingType;
    // A fixed spacing is a length in canvas units and is divided by the scale for the pop-up; a
    // multiple is a plain factor and passes unchanged. At scale 2 a fixed 48 is shown as 24, and
    // OnLineSpaceChanged multiplies it back to 48.
    const float spacing = type == CNoteLineSpaceDlg::kTypeFixed
                              ? m_setting.lineSpacing / m_fSizeScale
                              : m_setting.lineSpacing;
    m_lineSpaceDlg->Init(type, spacing, m_setting.size / m_fSizeScale);
    m_lineSpaceDlg->show();
    m_lineSpaceDlg->raise();
}

void CNoteToolFormText::OnLineSpaceChanged(int type, float value) {
    // Any other type is dropped before m_setting is touched, as the conversion below knows just
    // these two.
    if (type != CNoteLineSpaceDlg::kTypeFixed && type != CNoteLineSpaceDlg::kTypeMultiple) return;
    m_setting.lineSpacingType = type;
    m_setting.lineSpacing = type == CNoteLineSpaceDlg::kTypeFixed ? value * m_fSizeScale : value;
    ApplySetting(1);
    ReturnFocusToTextBox();
}

void CNoteToolFormText::OpenColorPalette(int buttonId) {
    QWidget* button = GetControl(buttonId);
    if (button == nullptr) return;
    QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    int x = anchor.left();
    QWidget* top = window();
    if (top != nullptr && top->isWindow() && top != this && top->parentWidget() != nullptr) {
        // A floating pane: the pop-up stays inside the main window.
        const QRect main = top->parentWidget()->window()->frameGeometry();
        // Leaves room for the pop-up within the main window: with its right edge at 1000, a button
        // edge beyond 840 moves x to 786.
        if (main.right() + 1 < anchor.right() + 1 + 160) x = main.right() + 1 - 214;
        // With under 100 pixels below the button the anchor moves above it: a button top at 500
        // gives a bottom of 395, and the pop-up opens at 393.
        if (main.bottom() + 1 < anchor.bottom() + 1 + 100) anchor.setBottom(anchor.top() - 104 - 1);
    }
    // Must be set before the runner starts, because OnPaletteColorChanged goes by it when the
    // pop-up reports a colour. 1 is text, 2 fill, 3 line.
    m_nColorTarget = buttonId == IDC_TEXT_COLOR ? 1 : buttonId == IDC_FILL_COLOR ? 2 : 3;
    INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
    const int lineSize = m_nColorTarget == 3 && connector != nullptr ? connector->getLineSize() : 0;
    // The line width is passed for the line target alone and is 0 for the others or without a
    // connector. Without an installed runner no pop-up opens.
    if (Runner()) Runner()(*this, m_nColorTarget, QPoint(x, anchor.bottom() + 1 - 3), lineSize);
}

void CNoteToolFormText::OnPaletteSizeChanged(int size) {
    if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
        connector->setLineSize(size);
}

// The button shows the palette word as it came, while the setting and the connector get it
// converted to ARGB. In state 1 text and fill colours go to the connector and return before
// ApplySetting; the line colour has no field in the setting here, so it goes through the connector
// in any state.
void CNoteToolFormText::OnPaletteColorChanged(unsigned word) {
    ReadSetting();
    const int argb = WordToArgb(word);
    INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get();
    switch (m_nColorTarget) {
        case 1:
            m_textColor->SetColor(word);
            m_setting.color = argb;
            if (m_nTextObjectState == 1) {
                if (connector != nullptr) connector->setFontColor(argb);
                return;
            }
            // Focus 0, unlike the fill below: choosing a text colour does not move the keyboard to
            // the text box.
            ApplySetting(0);
            break;
        case 2:
            m_fillColor->setEnabled(true);
            m_fillColor->SetColor(word);
            m_setting.backgroundColor = argb;
            if (m_nTextObjectState == 1) {
                if (connector != nullptr) connector->setFillColor(argb);
                return;
            }
            ApplySetting(1);
            break;
        case 3:
            m_lineColor->setEnabled(true);
            if (connector != nullptr) {
                m_lineColor->SetColor(word);
                connector->setLineColor(argb);
            }
            break;
        default:
            break;
    }
}

void CNoteToolFormText::ClosePopups() {
    if (m_lineSpaceDlg->isVisible()) m_lineSpaceDlg->CloseAll();
    for (CSkinCombo* box : {m_fontBox, m_sizeBox}) {
        box->GetPopup().hide();
        // Hiding the list is not enough: the box's own open marker is reset as well and the box
        // repainted to match.
        box->m_nOpen = 0;
        box->update();
    }
}

// Receives the id of every picture button. Known commands end by queuing the focus back to the
// text box, which does nothing outside state 2 or while the line spacing pop-up is open; an
// unknown id returns before that.
void CNoteToolFormText::OnCommand(int id) {
    switch (id) {
        case IDC_BOLD:
            ToggleStyle(Orvi::OrviSettingTextInfo::STYLE_BOLD);
            break;
        case IDC_ITALIC:
            ToggleStyle(Orvi::OrviSettingTextInfo::STYLE_ITALIC);
            break;
        case IDC_UNDERLINE:
            ToggleStyle(Orvi::OrviSettingTextInfo::STYLE_UNDERLINE);
            break;
        case IDC_ALIGN_LEFT:
        case IDC_ALIGN_CENTER:
        case IDC_ALIGN_RIGHT:
        case IDC_ALIGN_JUSTIFY:
            SetAlignment(id);
            break;
        case IDC_LINE_SPACE:
            ToggleLineSpacePopup();
            break;
        case IDC_TEXT_COLOR:
        case IDC_FILL_COLOR:
        case IDC_LINE_COLOR:
            OpenColorPalette(id);
            break;
        case IDC_BRING_FRONT:
            if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
                connector->setBringToFront();
            break;
        case IDC_SEND_BACK:
            if (INoteTextObjectConnector* connector = CNoteTextObjectConnector::Get())
                connector->setSendToBack();
            break;
        default:
            return;
    }
    ReturnFocusToTextBox();
}

bool CNoteToolFormText::event(QEvent* event) {
    if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    // Assumes the message is handled; the default case takes it back to 0. A known message with a
    // value out of range still answers 1 although nothing changes.
    message.result = 1;
    const intptr_t w = message.wParam;
    switch (message.message) {
        case UM_TOGGLE_STYLE:
            // Lets single style bits through: 3, bold and italic together in a mask, would be
            // ignored rather than split.
            if (w == 1 || w == 2 || w == 4) ToggleStyle(static_cast<int>(w));
            break;
        case UM_SHOW_FONT_NAME:
            ShowFontName(message.payload.toString());
            break;
        case UM_SHOW_FONT_SIZE: {
            // The size rides as a number; a size that is not finite shows nothing.
            bool ok = false;
            // A valid payload takes precedence and wParam serves when there is none. A payload
            // that can't be read as a number ends the case and does not fall back to wParam.
            const double size =
                message.payload.isValid() ? message.payload.toDouble(&ok) : static_cast<double>(w);
            if (message.payload.isValid() && !ok) break;
            if (!std::isfinite(size)) break;
            ShowCanvasSize(static_cast<float>(size));
            break;
        }
        case UM_SHOW_TEXT_COLOR:
            m_textColor->SetColor(ArgbToWord(static_cast<int>(w)));
            break;
        case UM_SHOW_FILL_COLOR:
            m_fillColor->SetColor(ArgbToWord(static_cast<int>(w)));
            break;
        case UM_SHOW_LINE_COLOR:
            m_lineColor->SetColor(ArgbToWord(static_cast<int>(w)));
            break;
        case UM_SHOW_STYLE:
            if (w == 1 || w == 2 || w == 4) ShowStyle(static_cast<int>(w), message.lParam > 0);
            break;
        case UM_SHOW_ALIGN:
            if (w >= 0 && w <= 3) ShowAlignment(static_cast<int>(w));
            break;
        case UM_CLOSE_POPUPS:
            ClosePopups();
            break;
        default:
            message.result = 0;
            break;
    }
    return true;
}

void CNoteToolFormText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The scale comes first, since RefreshControls shows the size through it; the other way round
    // the box would show a number computed with the previous canvas's density.
    RefreshSizeScale();
    RefreshControls();
}

void CNoteToolFormText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
}
