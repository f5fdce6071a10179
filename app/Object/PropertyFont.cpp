/*
 * Edits the face, size, style and colour of the selected text. OnInitialUpdate builds the
 * controls, fills the lists and then shows the owner's current values, in that order because a row
 * can be selected only once its list is filled. Later each control has its own handler, which
 * writes the new value to the owner and tells the subscribed windows. A typed size takes a longer
 * way: the event filter sees the focus leave the box and OnSizeTyped matches the text against
 * m_sizes. m_lastSize remembers the last accepted entry.
 */
#include "Object/PropertyFont.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <algorithm>
#include <vector>

#include "Common/ComboBoxEdit.h"
#include "Common/KavelDialog.h"
#include "Common/RegisteredWindow.h"
#include "Common/StringUtils.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/ObjectStaticEx.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyPaneValues.h"
#include "Object/PropertyPanelLayer.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/String.h"

namespace {

constexpr const char* kFontLog = "[APP] ";
constexpr int kFontFaceKind = 3, kFontSizeBoxKind = 4;
// Bits of one style value, which can be combined: bold with underline is 1 | 4 = 5.
constexpr int kFontStyleBold = 1, kFontStyleItalic = 2, kFontStyleUnderline = 4;

QCheckBox* MakeStyleBox(QWidget* parent, int id, int textId) {
    auto* box = new QCheckBox(KavelString(textId), parent);
    box->setObjectName(QStringLiteral("Check%1").arg(id));
    box->setFont(CObjectPropertyPane::ButtonFont());
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Qt::white);
    box->setPalette(palette);
    // A child added to a parent that is already visible stays hidden until it is shown.
    box->show();
    return box;
}

}  // namespace

CObjectPropertyFont::CObjectPropertyFont(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

// The filter goes first, so a focus-out while the pane is torn down no longer counts as a typed
// size.
CObjectPropertyFont::~CObjectPropertyFont() {
    if (m_size && m_size->GetEditPart().GetEdit())
        m_size->GetEditPart().GetEdit()->removeEventFilter(this);
}

// Factor between the points shown in the size box and the size units kept by the objects. Without
// an owner, UsableDensity is given 0 and decides what to use.
float CObjectPropertyFont::Density() const {
    return PropertyPaneValues::UsableDensity(Owner() ? Owner()->getDensity() : 0.0f);
}

void CObjectPropertyFont::OnInitialUpdate() {
    // QRect built from two points includes both corners, so the first label is 55 wide and 25
    // high.
    const struct {
        int id;
        QRect rect;
        int text;
    } labels[3] = {{kFaceLabelId, QRect(QPoint(20, 27), QPoint(74, 51)), 59467},
                   {kSizeLabelId, QRect(QPoint(20, 67), QPoint(74, 95)), 59468},
                   {kEffectLabelId, QRect(QPoint(20, 107), QPoint(74, 135)), 59469}};
    for (int i = 0; i < 3; ++i)
        m_labels[i] = AddLabel(labels[i].id, labels[i].rect, labels[i].text);

    m_face = new CSkinCombo();
    m_face->Create(0, QRect(77, 28, 148, 30), this, kFaceBoxId);
    m_face->setObjectName(QStringLiteral("FontFaceBox"));
    m_face->SetImages(1974, 1976, 1975, 1974);
    m_face->SetType(kFontFaceKind);
    m_face->setGeometry(77, 28, 148, 30);

    m_size = new CSkinCombo();
    m_size->Create(0, QRect(77, 68, 103, 30), this, kSizeBoxId);
    m_size->setObjectName(QStringLiteral("FontSizeBox"));
    m_size->SetImages(846, 848, 847, 846);
    m_size->SetType(kFontSizeBoxKind);
    m_size->setGeometry(77, 68, 103, 30);
    // The handler for list choices does not see typed text, so the edit is watched for losing the
    // focus.
    if (QLineEdit* edit = m_size->GetEditPart().GetEdit()) edit->installEventFilter(this);

    connect(m_face, &CSkinCombo::comboNotify, this,
            [this](int id, int code) { OnComboNotify(id, code); });
    connect(m_size, &CSkinCombo::comboNotify, this,
            [this](int id, int code) { OnComboNotify(id, code); });

    // The style boxes side by side, each as wide as its text and 20 pixels more.
    m_bold = MakeStyleBox(this, kBoldId, 59470);
    m_italic = MakeStyleBox(this, kItalicId, 59471);
    m_underline = MakeStyleBox(this, kUnderlineId, 59472);
    // The same font that MakeStyleBox gives the boxes; measured with another, the widths would not
    // fit the texts.
    const QFontMetrics metrics(ButtonFont());
    const int wBold = metrics.horizontalAdvance(m_bold->text());
    const int wItalic = metrics.horizontalAdvance(m_italic->text());
    const int wUnderline = metrics.horizontalAdvance(m_underline->text());
    m_bold->setGeometry(77, 107, wBold + 20, 32);
    // Each offset adds up the text widths before it. With both texts 30 wide, bold covers 77 to
    // 127, italic starts at 144 and underline at 212, which leaves gaps of 17 and 18 pixels.
    m_italic->setGeometry(77 + wBold + 37, 107, wItalic + 20, 32);
    m_underline->setGeometry(77 + wBold + wItalic + 75, 107, wUnderline + 20, 32);
    // clicked is not emitted by setChecked, so showing the current style at the end of this method
    // does not write it back.
    connect(m_bold, &QCheckBox::clicked, this, [this] { OnStyleClicked(m_bold, kFontStyleBold); });
    connect(m_italic, &QCheckBox::clicked, this,
            [this] { OnStyleClicked(m_italic, kFontStyleItalic); });
    connect(m_underline, &QCheckBox::clicked, this,
            [this] { OnStyleClicked(m_underline, kFontStyleUnderline); });

    // The text colour palette: paged swatches and the spectrum, no thickness row.
    m_palette = new CObjectColorPaletteDlg(this);
    m_palette->m_bFrameBackground = false;
    m_palette->m_bThicknessRow = false;
    m_palette->m_bPageButtons = true;
    auto& layout = m_palette->m_layout;
    layout.colourLabel = {16, 9, 55, 20};
    layout.gridX = 90;
    layout.gridY = 9;
    layout.swatchWidth = 30;
    layout.swatchHeight = 30;
    layout.spectrum = {90, 77, 222, 54};
    layout.previousPage = {73, 16, 15, 47};
    layout.nextPage = {314, 16, 15, 47};
    m_palette->Create(this);
    m_palette->setGeometry(QRect(QPoint(3, 148), QPoint(400, 330)));
    m_palette->show();

    // Face names, sorted by code unit; the current face is selected when it is one of them.
    const QString current = Owner() ? Owner()->getFontValue() : QString();
    std::vector<QString> names;
    if (Owner() && Owner()->panelLayer()) {
        if (const Orvi::List* list = Owner()->panelLayer()->getFontList()) {
            const int count = list->GetCount();
            names.reserve(static_cast<size_t>(std::max(0, count)));
            for (int i = 0; i < count; ++i)
                if (auto* name = static_cast<const Orvi::String*>(list->Get(i)))
                    names.push_back(SstringToCstring(name));
        }
    }
    std::sort(names.begin(), names.end());
    CComboBoxList& faceList = m_face->GetList();
    for (const QString& name : names) faceList.addItem(name);
    if (!current.isEmpty()) {
        // A face missing from the list, for instance one that is not installed, leaves the box
        // without a selection and the objects' font unchanged.
        const int row = faceList.FindExact(current);
        if (row >= 0) m_face->SelectIndex(row);
    }

    // Sizes: the current one selected when the list has it, else only shown.
    m_sizes = PropertyPaneValues::FontSizeEntries();
    m_size->GetList().addItems(m_sizes);
    const int pageUnits = Owner() ? Owner()->getFontSize() : -1;
    // The format pads to two places, so 8 is looked up as a space followed by 8, and 12 as it is.
    const QString shown =
        QString::asprintf("%2d", PropertyPaneValues::ShownPoints(pageUnits, Density()));
    const int row = PropertyPaneValues::FindEntry(m_sizes, shown);
    if (row >= 0) {
        // Recorded so that leaving the box without a change finds the same entry and applies
        // nothing.
        m_lastSize = m_sizes[row];
        m_size->SelectIndex(row);
    } else {
        m_size->SetEditText(shown);
    }

    // A selection without a style reports -1: nothing checked.
    const int style = Owner() ? Owner()->getFontStyle() : -1;
    // -1 has every bit set, so testing it directly would check all three boxes.
    const int bits = style < 0 ? 0 : style;
    m_bold->setChecked(bits & kFontStyleBold);
    m_italic->setChecked(bits & kFontStyleItalic);
    m_underline->setChecked(bits & kFontStyleUnderline);
}

void CObjectPropertyFont::OnComboNotify(int id, int code) {
    if (code != CBN_SELCHANGE) return;
    if (id == kFaceBoxId) OnFaceSelected();
    if (id == kSizeBoxId) OnSizeSelected();
}

void CObjectPropertyFont::OnFaceSelected() {
    const QString name = m_face->GetText();
    // The face is written to the objects only once m_initialised is set and there is an owner. The
    // message below goes out in either case.
    if (m_initialised && Owner()) Owner()->setFontValue(name);
    // The face rides as the address of a string alive for the send, and as the payload.
    QString face = name;
    SendToSubscribedWindows(kFaceMessage, reinterpret_cast<intptr_t>(&face), 0, QVariant(face));
}

// Turns the entry's points into the objects' units: at a density of 1.5 the entry 12 is stored as
// 18. The message carries the converted size, not the points.
void CObjectPropertyFont::OnSizeSelected() {
    const QString entry = m_size->GetText();
    const int points = WtoiSaturated(entry);
    const int size = PropertyPaneValues::TruncToInt(static_cast<double>(points) * Density());
    if (m_initialised && Owner()) Owner()->setFontSize(size);
    m_lastSize = entry;
    ORVI_LOG(0, kFontLog, "OnCbnSelchangeComboTextsize(fontSize =%d)", size);
    SendToSubscribedWindows(kSizeMessage, size, 0);
}

// Accepts only sizes that are in the list. Any other text is replaced by the last accepted entry,
// and an entry equal to that one is left alone, so passing through the box does not apply the size
// again.
void CObjectPropertyFont::OnSizeTyped() {
    // m_closing is set by Escape, so text still in the box at that moment is dropped.
    if (m_closing || !m_size || !m_size->GetEditPart().GetEdit()) return;
    const QString typed = m_size->GetEditPart().GetEdit()->text();
    const int row = PropertyPaneValues::FindEntry(m_sizes, typed);
    if (row < 0) {
        m_size->SetEditText(m_lastSize);
        return;
    }
    if (m_sizes[row].compare(m_lastSize, Qt::CaseInsensitive) == 0) return;
    // The list's own spelling is stored, not the typed text, so later comparisons are made between
    // list entries.
    m_lastSize = m_sizes[row];
    m_size->SelectIndex(row);
}

void CObjectPropertyFont::OnStyleClicked(QCheckBox* box, int bit) {
    // clicked arrives after the box has changed, so this is the new state.
    const bool on = box->isChecked();
    const int state = on ? 1 : 0;
    if (bit == kFontStyleBold)
        ORVI_LOG(0, kFontLog, "OnBnClickedCheckBold(bCheck =%d)", state);
    else if (bit == kFontStyleItalic)
        ORVI_LOG(0, kFontLog, "OnBnClickedCheckItalic(iState =%d)", state);
    else
        ORVI_LOG(0, kFontLog, "OnBnClickedCheckUnderline(iState =%d)", state);
    if (Owner()) {
        if (bit == kFontStyleBold) Owner()->setFontBoldCheck(on);
        if (bit == kFontStyleItalic) Owner()->setFontItalicCheck(on);
        if (bit == kFontStyleUnderline) Owner()->setFontUnderlineCheck(on);
    }
    // The message names the one bit that changed and its new state, not the whole style: switching
    // italic off sends 2 and 0.
    SendToSubscribedWindows(kStyleMessage, bit, state);
}

bool CObjectPropertyFont::OnKavelMessage(int message, intptr_t wParam, intptr_t, intptr_t* result) {
    // Both palette messages set the text colour in the same way; anything else is reported as not
    // handled.
    if (message != kPaletteColour && message != kPaletteColourPicked) return false;
    // 0x00BBGGRR from the palette, 0xAARRGGBB, opaque, to the objects.
    const auto bgr = static_cast<uint32_t>(wParam);
    // Red and blue change places and green stays: 0x00336699 gives 0x99 as red, 0x66 as green and
    // 0x33 as blue, so the result is 0xFF996633.
    const uint32_t argb = 0xFF000000u | (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
    if (Owner()) Owner()->setFontColor(static_cast<int>(argb));
    // The cast through int32_t keeps the sign, so the receivers get the same negative number that
    // the owner was given, also where intptr_t has 64 bits.
    PostToSubscribedWindows(kColourMessage, static_cast<intptr_t>(static_cast<int32_t>(argb)));
    if (result) *result = 1;
    return true;
}

bool CObjectPropertyFont::eventFilter(QObject* watched, QEvent* event) {
    if (m_size && watched == m_size->GetEditPart().GetEdit() && event->type() == QEvent::FocusOut) {
        // The box's own list taking the focus is not the user leaving the box.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) OnSizeTyped();
    }
    // The focus-out is only observed here; the base class decides whether the event goes on to the
    // edit.
    return CObjectPropertyPane::eventFilter(watched, event);
}

bool CObjectPropertyFont::FocusFromTab() {
    // Before OnInitialUpdate has made the face box there is nothing to focus, and false tells the
    // caller so.
    if (!m_face || !m_face->GetEditPart().GetEdit()) return false;
    m_face->GetEditPart().GetEdit()->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CObjectPropertyFont::PreTranslateKey(QKeyEvent* event) {
    // The base class has the first say, and the keys below are looked at only when it leaves the
    // event.
    if (CObjectPropertyPane::PreTranslateKey(event)) return true;
    switch (event->key()) {
        case Qt::Key_Tab:
            // The underline box is where Tab leaves the pane for the window's close button. From
            // any other control Tab moves on to the next one.
            if (m_underline && m_underline->hasFocus() && Owner()) {
                Owner()->focusCloseButton();
                return true;
            }
            focusNextPrevChild(true);
            return true;
        case Qt::Key_Escape:
            // Set before reject(), because closing can take the focus from the size box, and the
            // focus-out would otherwise apply a half-typed size.
            m_closing = true;
            if (Owner()) Owner()->reject();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter closes the window as well but leaves m_closing unset, so a focus-out during
            // closing still applies a typed size that is in the list.
            if (Owner()) Owner()->reject();
            return true;
        default:
            return false;
    }
}
