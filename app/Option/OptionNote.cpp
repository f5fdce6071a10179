/*
 * Lets the user pick the size at which pictures are inserted, as an index into a list of four
 * entries. The stored index is read once while the page is built; a choice then changes only
 * m_nImageSize and tells the dialog with kOptionChanged. Nothing here writes the option back.
 */
#include "Option/OptionNote.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Option/OptionMessages.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] Option\\OptionNote ";
// Must equal the number of addItem calls in OnInitDialog, since it bounds the stored index.
constexpr int kSizes = 4;

}  // namespace

COptionNote::COptionNote(QObject* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {
    ORVI_LOG(0, kLogPrefix, "COptionNote()");
    OnInitDialog();
}

COptionNote::~COptionNote() {
    ORVI_LOG(0, kLogPrefix, "~COptionNote()");
}

void COptionNote::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    if (const CNoteOptions* options = NoteOptions())
        m_nImageSize = options->m_values.insertedImageSize;
    const QFont font = KavelDialogFont(500);
    m_label = new QLabel(KavelString(2270), this);
    m_label->setFont(font);
    m_list = new QComboBox(this);
    m_list->setFont(font);
    m_list->addItem(KavelString(2159));
    m_list->addItem(KavelString(2128).arg(70));
    m_list->addItem(KavelString(2134).arg(30));
    m_list->addItem(KavelString(2197).arg(10));
    // A stored index outside 0 to 3 shows the first entry, while m_nImageSize keeps the stored
    // value until the user picks one.
    m_list->setCurrentIndex(m_nImageSize >= 0 && m_nImageSize < kSizes ? m_nImageSize : 0);
    // activated comes only from a choice by the user, so setting the index above reports no
    // change.
    connect(m_list, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        ORVI_LOG(0, kLogPrefix, "OnCbnSelchangeCombo1()");
        m_nImageSize = index;
        SendKavelMessage(m_dialog, kOptionChanged, 0, 0);
    });
    MeasureWidth();
}

int COptionNote::MeasureWidth() const {
    QFont normal = UiLogFont;
    normal.setPixelSize(16);
    normal.setWeight(QFont::Normal);
    const QFontMetrics metrics(normal);
    // The widest entry counts as at least 120, so the list is never narrower than 140.
    int m = 120;
    for (int i = 0; i < m_list->count(); ++i)
        m = std::max(m, metrics.horizontalAdvance(m_list->itemText(i)));
    const int text = metrics.horizontalAdvance(m_label->text());
    m_label->setGeometry(15, 20, text, 40);
    m_list->setGeometry(text + 65, 17, m + 20, 40);
    return text + m + 20;
}

bool COptionNote::focusNextPrevChild(bool next) {
    if (!next) return QWidget::focusNextPrevChild(next);
    // Tab goes straight from this page to the dialog's OK button.
    SendKavelMessage(m_dialog, kOptionFocus, 1, 0);
    return true;
}
