/*
 * Runs a modal box that turns a radio click or a typed number into a zoom ratio and a fit flag.
 * Run stores the fit ratio and current zoom before the modal loop, since the first show fills the
 * controls from them. The number field and the radios drive each other: a click writes the field,
 * whose textChanged handler clears the fit flag and checks the preset that matches the number. The
 * click handlers and the set-up therefore write the radios last. OK reads the field, the spin and
 * the fit radio's check mark, not the stored radio index.
 */
#include "Note/ZoomTo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QValidator>
#include <cmath>
#include <limits>

namespace {

constexpr int kMinPercent = 10;
constexpr int kMaxPercent = 400;
constexpr int kFieldDigits = 3;
// The preset percentage of each radio (index 0, the fit, has none).
constexpr int kPresetPercents[CZoomTo::kRadioCount] = {0, 400, 200, 100, 50, 10};

// Rounded half up: truncated, plus one when the fraction is a half or more; saturated.
int RoundHalfUp(double value) {
    // NaN and the infinities become 0, so saturation below applies to finite values only.
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(value);
    const double r = value - t >= 0.5 ? t + 1 : t;
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Starts at 1 because entry 0 holds 0, which is also what FieldValue gives for an empty field;
// including it would check the fit radio whenever the field is cleared.
int PresetIndexOf(int percent) {
    for (int i = 1; i < CZoomTo::kRadioCount; ++i)
        if (kPresetPercents[i] == percent) return i;
    return -1;
}

// The field as a signed integer, 0 when it holds none.
int FieldValue(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

// The number field: up to three digits may stand in it, in range or not (OK corrects them); the
// spin's value follows the text only while it is within 10..400.
class CZoomSpinBox : public QSpinBox {
public:
    explicit CZoomSpinBox(QWidget* parent) : QSpinBox(parent) {
        lineEdit()->setMaxLength(kFieldDigits);
    }
    QLineEdit* Field() const { return lineEdit(); }

protected:
    // Out-of-range digits are Intermediate rather than Invalid, so that 5 can be typed on the way
    // to 50 and the field can be emptied before a new number.
    QValidator::State validate(QString& input, int&) const override {
        if (input.isEmpty()) return QValidator::Intermediate;
        if (input.size() > kFieldDigits) return QValidator::Invalid;
        for (QChar c : input)
            if (c < u'0' || c > u'9') return QValidator::Invalid;
        const int v = input.toInt();
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
};

CZoomTo::CZoomTo(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("ZoomTo"));
    setFixedSize(236, 238);
    const char* names[kRadioCount] = {"ZoomToFit", "ZoomTo400", "ZoomTo200",
                                      "ZoomTo100", "ZoomTo50",  "ZoomTo10"};
    const QString texts[kRadioCount] = {QString(),
                                        QStringLiteral("400%"),
                                        QStringLiteral("200%"),
                                        QStringLiteral("100%"),
                                        QStringLiteral("50%"),
                                        QStringLiteral("10%")};
    // The index ties together names, texts, kPresetPercents and the click handler, so a new radio
    // has to take the same place in all of them.
    for (int i = 0; i < kRadioCount; ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        radio->setObjectName(QLatin1String(names[i]));
        // Checked by hand: none checked is a state of the box.
        radio->setAutoExclusive(false);
        radio->setGeometry(20, 14 + 24 * i, 190, 20);
        if (i == 0)
            connect(radio, &QRadioButton::clicked, this, [this] { OnFitClicked(); });
        else
            connect(radio, &QRadioButton::clicked, this, [this, i] { OnPresetClicked(i); });
        m_radios[static_cast<size_t>(i)] = radio;
    }
    auto* caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("ZoomToPercentCaption"));
    caption->setGeometry(20, 164, 70, 22);
    caption->setText(KavelString(2226));
    m_spin = new CZoomSpinBox(this);
    m_spin->setObjectName(QStringLiteral("ZoomToPercent"));
    m_spin->setGeometry(92, 164, 80, 22);
    auto* unit = new QLabel(QStringLiteral("%"), this);
    unit->setGeometry(178, 164, 20, 22);
    auto* ok = new QPushButton(KavelString(59441), this);
    ok->setObjectName(QStringLiteral("ZoomToOk"));
    ok->setGeometry(40, 200, 86, 24);
    ok->setDefault(true);
    auto* cancel = new QPushButton(KavelString(59442), this);
    cancel->setObjectName(QStringLiteral("ZoomToCancel"));
    cancel->setGeometry(134, 200, 86, 24);
    connect(ok, &QPushButton::clicked, this, &CZoomTo::accept);
    connect(cancel, &QPushButton::clicked, this, &CZoomTo::reject);
    // Every change of the field's text, typed or written by the spin, in or out of range.
    connect(m_spin->Field(), &QLineEdit::textChanged, this,
            [this](const QString& t) { OnNumberChanged(t); });
}

CZoomTo::~CZoomTo() = default;

QRadioButton* CZoomTo::GetRadio(int index) const {
    return index >= 0 && index < kRadioCount ? m_radios[static_cast<size_t>(index)] : nullptr;
}

QSpinBox* CZoomTo::GetSpin() const {
    return m_spin;
}

int CZoomTo::CheckedRadio() const {
    for (int i = 0; i < kRadioCount; ++i)
        if (m_radios[static_cast<size_t>(i)]->isChecked()) return i;
    return -1;
}

// Must run before the box is first shown. A fit state of 1 wins over a matching preset: at 100 %
// with fit on, the fit radio is chosen, not the 100 % one. Mode 0 leaves the preset index as it
// was, and OnInitDialog then ignores it.
void CZoomTo::SetCurrentZoom(int fitState, float zoom) {
    const double scaled = static_cast<double>(zoom) * 100.0;
    // Holds a percentage for now (1.5 gives 150); accept replaces it with a ratio.
    m_fZoomRatio = std::isfinite(scaled) ? static_cast<float>(scaled) : 0.0f;
    const int c = RoundHalfUp(scaled);
    m_nFitState = fitState;
    m_nCurrentPercent = c;
    if (fitState == 1) {
        m_nPresetIndex = 0;
        m_nMode = 3;
        return;
    }
    const int preset = PresetIndexOf(c);
    if (preset > 0) {
        m_nPresetIndex = preset;
        m_nMode = 1;
    } else {
        m_nMode = 0;
    }
}

void CZoomTo::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CZoomTo::OnInitDialog() {
    if (m_initialised) return;
    m_initialised = true;
    // The range comes before the value: under QSpinBox's default 0..99, a zoom of 150 would be cut
    // to 99.
    m_spin->setRange(kMinPercent, kMaxPercent);
    m_spin->setSingleStep(1);
    SetSpinValue(m_nCurrentPercent);
    m_nRadioIndex = m_nMode != 0 ? m_nPresetIndex : -1;
    setWindowTitle(KavelString(2227));
    m_radios[0]->setText(KavelString(2225));
    // A fit ratio that is no zoom (a canvas not laid out yet) leaves nothing to fit to.
    const bool fitUsable = std::isfinite(m_fFitRatio) && m_fFitRatio > 0;
    m_radios[0]->setEnabled(fitUsable);
    if (!fitUsable && m_nRadioIndex == 0) m_nRadioIndex = -1;
    WriteRadios();
}

// textChanged fires only if the text really changes, so callers can't count on OnNumberChanged to
// set the radios.
void CZoomTo::SetSpinValue(int value) {
    // The spin holds its range; a value outside shows the nearest bound. The field is written
    // even when the value stays, so that a number typed out of range gives way.
    m_spin->setValue(value);
    const QString shown = QString::number(m_spin->value());
    if (m_spin->Field()->text() != shown) m_spin->Field()->setText(shown);
}

// setChecked does not emit clicked, so this never re-enters the click handlers. It also restores
// the mark when a checked radio is clicked again, which unchecks it because the radios are not
// auto-exclusive.
void CZoomTo::WriteRadios() {
    for (int i = 0; i < kRadioCount; ++i)
        m_radios[static_cast<size_t>(i)]->setChecked(i == m_nRadioIndex);
}

void CZoomTo::OnFitClicked() {
    if (!m_radios[0]->isEnabled()) return;
    m_nRadioIndex = 0;
    m_bFitChosen = true;
    m_nMode = 3;
    // Writing the field can clear m_bFitChosen and check a preset: a fit ratio of 0.5 writes 50
    // and checks the 50 % radio. WriteRadios then moves the mark back to the fit, from which
    // accept sets the flag again.
    SetSpinValue(RoundHalfUp(static_cast<double>(m_fFitRatio) * 100.0));
    WriteRadios();
}

void CZoomTo::OnPresetClicked(int index) {
    m_nRadioIndex = index;
    m_nMode = 1;
    m_bFitChosen = false;
    SetSpinValue(kPresetPercents[index]);
    WriteRadios();
}

// Leaves m_nRadioIndex and m_nMode at their last values; only the check marks follow the typing.
// Typing 100 checks the 10 % radio at "10", then the 100 % one.
void CZoomTo::OnNumberChanged(const QString& text) {
    for (QRadioButton* radio : m_radios)
        if (radio->isChecked()) radio->setChecked(false);
    const int preset = PresetIndexOf(FieldValue(text));
    if (preset > 0) m_radios[static_cast<size_t>(preset)]->setChecked(true);
    m_bFitChosen = false;
}

// A number out of range is corrected and the box stays open, so the user sees the new value and
// confirms with another OK: 999 becomes 400, an empty field 10.
void CZoomTo::accept() {
    const int v = FieldValue(m_spin->Field()->text());
    if (!m_bFitChosen && v >= 0 && v < kMinPercent) {
        SetSpinValue(kMinPercent);
        return;
    }
    if (!m_bFitChosen && v > kMaxPercent) {
        SetSpinValue(kMaxPercent);
        return;
    }
    m_fZoomRatio = static_cast<float>(m_spin->value() / 100.0);
    // Covers a fit flag cleared by the field's change, and a box opened with the fit current and
    // confirmed without a click.
    if (m_radios[0]->isChecked()) m_bFitChosen = true;
    done(IDOK);
}

void CZoomTo::reject() {
    m_bFitChosen = false;
    done(IDCANCEL);
}

// On cancel neither output is written. Either pointer may be null. After a fit, the ratio is still
// the spin's value, held within 0.1 to 4.0, so callers should look at windowFit first.
bool CZoomToBox::Run(QWidget* parent, float fitRatio, int currentFit, float zoom, bool* windowFit,
                     float* ratio) {
    CZoomTo box(parent);
    box.m_fFitRatio = fitRatio;
    box.SetCurrentZoom(currentFit, zoom);
    if (box.DoModal() != IDOK) return false;
    if (windowFit != nullptr) *windowFit = box.m_bFitChosen;
    if (ratio != nullptr) *ratio = box.m_fZoomRatio;
    return true;
}
