/*
 * Offers three sync services and hands back the index of the chosen one in m_nResult. Radio
 * clicks, label clicks and the Up and Down keys all update the checked button and m_nCurrent, and
 * accept reads the buttons to form the result. Cancel leaves m_nResult at -1, so a caller checks
 * both the return code and the index. Nothing is stored here; acting on the choice is left to the
 * caller.
 */
#include "Option/OptionSyncChange.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "Common/NoteOptions.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] Option\\OptionSyncChange ";
constexpr int kWidth = 340;
constexpr int kHeight = 175;

}  // namespace

COptionSyncChange::COptionSyncChange(QWidget* parent) : CKavelDialog(670, parent) {
    ORVI_LOG(0, kLogPrefix, "COptionSyncChange()");
    OnInitDialog();
}

COptionSyncChange::~COptionSyncChange() {
    ORVI_LOG(0, kLogPrefix, "~COptionSyncChange()");
}

void COptionSyncChange::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    setWindowTitle(KavelString(2279));
    setFixedSize(kWidth, kHeight);
    const QFont font = KavelDialogFont(500);
    const int texts[3] = {2130, 2182, 2236};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // The button itself has no text. Its label is a separate widget, and the event filter
        // makes a click on the label count as well.
        m_radios[i] = new QRadioButton(this);
        m_radios[i]->setObjectName(QStringLiteral("radio%1").arg(1276 + i));
        m_radios[i]->setGeometry(24, 24 + 28 * i, 13, 13);
        group->addButton(m_radios[i], i);
        m_labels[i] = new QLabel(KavelString(texts[i]), this);
        m_labels[i]->setFont(font);
        m_labels[i]->setGeometry(46, 24 + 28 * i, 150, 17);
        m_labels[i]->setStyleSheet(QStringLiteral("color: black"));
        m_labels[i]->installEventFilter(this);
        connect(m_radios[i], &QRadioButton::clicked, this, [this, i] {
            ORVI_LOG(0, kLogPrefix, "OnClickselectView()");
            m_nCurrent = i;
        });
    }
    m_ok = new QPushButton(KavelString(59441), this);
    m_ok->setGeometry(144, 139, 86, 26);
    m_ok->setFont(font);
    m_cancel = new QPushButton(KavelString(59442), this);
    m_cancel->setGeometry(240, 139, 86, 26);
    m_cancel->setFont(font);
    connect(m_ok, &QPushButton::clicked, this, &COptionSyncChange::accept);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    const CNoteOptions* options = NoteOptions();
    const int type = options != nullptr ? options->m_values.syncType : -1;
    // With no options, or a type outside 0 to 2, no button is checked and OK then yields -1.
    if (type >= 0 && type <= 2) Select(type);
    m_nTabToggle = 1;
}

void COptionSyncChange::Select(int index) {
    if (index < 0 || index > 2) return;
    // setChecked emits no clicked signal, so m_nCurrent has to be set here too. The group is
    // exclusive, so checking one button clears the one before.
    for (int i = 0; i < 3; ++i) m_radios[i]->setChecked(i == index);
    m_nCurrent = index;
}

bool COptionSyncChange::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i)
            if (watched == m_labels[i]) Select(i);
    }
    return CKavelDialog::eventFilter(watched, event);
}

void COptionSyncChange::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            // The choice wraps round: Up from 0, or from no choice, goes to 2, and Down from 2, or
            // from no choice, goes to 0.
            Select(m_nCurrent <= 0 ? 2 : m_nCurrent - 1);
            return;
        case Qt::Key_Down:
            Select(m_nCurrent < 0 || m_nCurrent >= 2 ? 0 : m_nCurrent + 1);
            return;
        default:
            CKavelDialog::keyPressEvent(event);
    }
}

// The toggle starts at 1 and flips on each call. The direction is ignored, so Shift+Tab alternates
// just as Tab does.
bool COptionSyncChange::focusNextPrevChild(bool) {
    // Tab goes between Cancel and OK, Cancel first.
    (m_nTabToggle != 0 ? m_cancel : m_ok)->setFocus(Qt::TabFocusReason);
    m_nTabToggle = m_nTabToggle != 0 ? 0 : 1;
    return true;
}

void COptionSyncChange::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    QPainter painter(this);
    // Drawn after the base class has painted, so the line stays on top; it lies between the
    // choices and the buttons, which begin at 139.
    painter.fillRect(QRect(0, 130, kWidth, 1), QColor(0x9A, 0x9A, 0x9A));
}

void COptionSyncChange::accept() {
    m_nResult = -1;
    for (int i = 0; i < 3; ++i)
        if (m_radios[i]->isChecked()) m_nResult = i;
    done(IDOK);
}
