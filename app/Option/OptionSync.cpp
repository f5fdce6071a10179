/*
 * Builds the sync settings page, lets the user switch service and asks before an account's synced
 * notes are given up. The constructor copies the stored options into public members and then
 * creates the widgets from them. Clicks change those members and send kOptionChanged to the
 * dialog, which reads the members back when it saves. A change of service takes another path:
 * COptionSyncChange supplies the choice, ConfirmSignOut may stop it, and the main frame is told at
 * once. The focus and key handlers join the page to the dialog's tab bar and buttons.
 */
#include "Option/OptionSync.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "FileManager/DeleteMessage.h"
#include "Option/OptionMessages.h"
#include "Option/OptionSyncChange.h"
#include "SyncRows/SyncRows.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] Option\\OptionSync ";
constexpr int kIntervalCount = 5;
// The stored period is an index into this table, not a number of minutes: 2 means 10 minutes.
// Reordering the entries would change the meaning of options already saved.
constexpr int kMinutes[kIntervalCount] = {1, 5, 10, 30, 60};

int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// Types other than 1 and 2 get text 2020, which is also what the page shows with no service.
QString ServiceText(int type) {
    return KavelString(type == 1 ? 2182 : type == 2 ? 2236 : 2020);
}

}  // namespace

QString COptionSync::IntervalText(int index) {
    // The first and last entries have texts of their own. Those between put their minutes into
    // text 2016, so index 2 inserts 10, while index 5 gives an empty string.
    if (index == 0) return KavelString(2014);
    if (index == 4) return KavelString(2013);
    if (index < 0 || index >= kIntervalCount) return QString();
    return KavelString(2016).arg(kMinutes[index]);
}

COptionSync::COptionSync(QObject* dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog) {
    ORVI_LOG(0, kLogPrefix, "COptionSync()");
    // Without options the member initialisers stand. This has to come before OnInitDialog, which
    // copies the members into the widgets.
    if (const CNoteOptions* options = NoteOptions()) {
        m_nSyncType = options->m_values.syncType;
        m_bNotify = options->m_values.syncNotification;
        m_bAutoSync = options->m_values.autoSync;
        m_nInterval = options->m_values.autoSyncPeriod;
    }
    OnInitDialog();
}

COptionSync::~COptionSync() {
    ORVI_LOG(0, kLogPrefix, "~COptionSync()");
}

void COptionSync::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    const QFont font = KavelDialogFont(500);
    auto label = [&](int id) {
        auto* text = new QLabel(KavelString(id), this);
        text->setFont(font);
        return text;
    };
    m_heading = label(2273);
    m_explanation = label(2274);
    m_serverLabel = label(2275);
    m_serviceName = label(2020);
    m_change = new QPushButton(KavelString(2276), this);
    m_change->setFont(font);
    m_notify = new QCheckBox(KavelString(2277), this);
    m_notify->setFont(font);
    m_autoSync = new QCheckBox(KavelString(2278), this);
    m_autoSync->setFont(font);
    m_intervals = new QComboBox(this);
    m_intervals->setFont(font);
    for (int i = 0; i < kIntervalCount; ++i) m_intervals->addItem(IntervalText(i));
    m_notify->setChecked(m_bNotify);
    m_autoSync->setChecked(m_bAutoSync);
    // A stored period out of range, such as 7, becomes 4 before it is used as a combo box index.
    // The corrected value reaches the options only when the dialog saves.
    if (m_nInterval < 0 || m_nInterval >= kIntervalCount) m_nInterval = 4;
    m_intervals->setCurrentIndex(m_nInterval);
    ShowService(m_nSyncType);
    EnableControls();
    m_intervals->installEventFilter(this);
    // The drop-down list is a widget of its own, so its show and hide events have to be watched
    // there and not on the combo box.
    m_intervals->view()->installEventFilter(this);
    m_change->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_notify, m_autoSync})
        w->installEventFilter(this);

    // The clicked signal comes from the user and not from setChecked, so setting the box below
    // raises no second signal. The member holds the value and the box is made to follow it.
    connect(m_notify, &QCheckBox::clicked, this, [this] {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedCheck1()");
        m_bNotify = !m_bNotify;
        m_notify->setChecked(m_bNotify);
        Changed();
    });
    connect(m_autoSync, &QCheckBox::clicked, this, [this] {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedCheck2()");
        m_bAutoSync = !m_bAutoSync;
        m_autoSync->setChecked(m_bAutoSync);
        m_intervals->setEnabled(m_bAutoSync);
        if (m_bAutoSync) m_intervals->setCurrentIndex(m_nInterval);
        Changed();
    });
    // The activated signal is emitted for a user's choice only, so the setCurrentIndex calls above
    // do not mark the dialog as changed.
    connect(m_intervals, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        ORVI_LOG(0, kLogPrefix, "OnCbnSelchangeCombo1()");
        m_nInterval = index;
        Changed();
    });
    connect(m_change, &QPushButton::clicked, this, &COptionSync::OnBnClickedOptionSyncButton);
    // MeasureWidth places everything but the Change button, which Layout puts at the right edge.
    // COptionTab calls both again once it knows the width shared by all pages.
    Layout(MeasureWidth());
}

void COptionSync::ShowService(int type) {
    m_serviceName->setText(ServiceText(type));
}

// Reads m_nSyncType, so that must be set first. The interval list needs both a service and
// automatic sync.
void COptionSync::EnableControls() {
    const bool service = m_nSyncType != 0;
    m_notify->setEnabled(service);
    m_autoSync->setEnabled(service);
    m_intervals->setEnabled(service && m_bAutoSync);
}

// COptionTab answers by enabling Apply and setting m_nChanged; without that flag its OK button
// skips saving.
void COptionSync::Changed() {
    SendKavelMessage(m_dialog, kOptionChanged, 0, 0);
}

// Measuring also positions the widgets, because their places follow from the text widths found
// here. It therefore needs the widgets to exist already.
int COptionSync::MeasureWidth() const {
    QFont normal = UiLogFont;
    normal.setPixelSize(16);
    normal.setWeight(QFont::Normal);
    const QFont bold = KavelDialogFont(500);
    int n = 0;
    for (int id : {2182, 2236, 2020}) n = std::max(n, TextWidth(normal, KavelString(id)));
    int c = 120;
    for (int i = 0; i < kIntervalCount; ++i) c = std::max(c, TextWidth(normal, IntervalText(i)));
    c += 10;
    int w[6];
    const int ids[6] = {2273, 2274, 2275, 2276, 2277, 2278};
    for (int i = 0; i < 6; ++i) w[i] = TextWidth(bold, KavelString(ids[i]));
    w[4] += 36;
    // This width also fixes where the interval list starts: a text 200 wide gives 276, and the
    // list begins at 291.
    w[5] += 76;
    m_heading->setGeometry(15, 15, w[0], 40);
    m_explanation->setGeometry(15, 54, w[1], 20);
    m_serverLabel->setGeometry(15, 89, w[2], 20);
    m_serviceName->setGeometry(w[2] + 16, 89, n, 20);
    m_notify->setGeometry(15, 143, w[4], 20);
    m_autoSync->setGeometry(15, 178, w[5], 20);
    m_intervals->setGeometry(w[5] + 15, 176, c, 26);
    return std::max({w[0], w[1], w[2], w[3] + n + w[4] + 10, w[4], w[5] + c + 5});
}

void COptionSync::Layout(int width) {
    // A text 70 wide gives 76, so the minimum of 86 applies; one 100 wide gives 106. For a page
    // width of 450 the button starts at 365.
    const int b = std::max(86, TextWidth(KavelDialogFont(500), KavelString(2276)) + 6);
    m_change->setGeometry(width - 85, 86, b, 26);
}

bool COptionSync::ConfirmSignOut(QWidget* parent, int syncType, const std::string& owner) {
    // With no service, or no synced files for this account, there is nothing to ask and the caller
    // goes on at once.
    if ((syncType != 1 && syncType != 2) || !SyncRows::hasSyncedFiles(syncType, owner)) return true;
    // Notes holding changes the server does not have are kept as local notes; the confirmation
    // says how many.
    const int unsynced = SyncRows::countUnsyncedNotes(syncType, owner);
    CDeleteMessage confirm(parent);
    confirm.m_nKind = CDeleteMessage::kSyncedNotes;
    if (unsynced > 0)
        confirm.m_sMore = tr("%n note(s) with changes not yet synced will be kept as local notes.",
                             nullptr, unsynced);
    if (confirm.DoModal() != IDOK) return false;
    // Runs only after OK, so a refusal leaves the notes as they were. It must be done before the
    // caller tells the main frame to change service.
    if (unsynced > 0) SyncRows::detachUnsyncedNotes(syncType, owner);
    return true;
}

void COptionSync::OnBnClickedOptionSyncButton() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedOptionSyncButton()");
    COptionSyncChange change(this);
    // A result of -1 means OK was pressed with no service chosen, which counts as no change.
    if (change.DoModal() != IDOK || change.m_nResult == -1) return;
    const int result = change.m_nResult;
    CNoteOptions* options = NoteOptions();
    // Only a move to no service asks here. The question concerns the account in the stored
    // options, which is still the old one at this point.
    if (result == 0 && options != nullptr && options->m_values.signInStatus) {
        const int kind = options->m_values.syncType;
        const std::string owner = options->m_values.accountId.toStdString();
        if (!ConfirmSignOut(this, kind, owner)) return;
    }
    const intptr_t answer = SendMessageToMainFrame(UM_SIGN_IN, result, 0);
    options = NoteOptions();
    // An answer of 0 from the main frame and the choice of no service both end with service 0.
    // With no main frame the answer is not considered, so a result of 1 or 2 takes the other
    // branch.
    if ((GetMainFrameWindow() != nullptr && answer == 0) || result == 0) {
        m_nSyncType = 0;
        ShowService(0);
        m_notify->setEnabled(false);
        m_autoSync->setEnabled(false);
        m_intervals->setEnabled(false);
        if (QObject* frame = GetMainFrameWindow()) {
            if (auto* window = qobject_cast<QWidget*>(frame)) {
                window->setWindowTitle(KavelString(57344));
                window->update();
            }
        }
        SendMessageToMainFrame(UM_SWITCH_ACCOUNT, 0, -1);
    } else {
        m_nSyncType = result;
        ShowService(result);
        EnableControls();
        SendMessageToMainFrame(UM_SWITCH_ACCOUNT, result, -1);
    }
    Changed();
}

bool COptionSync::eventFilter(QObject* watched, QEvent* event) {
    // Only notes whether the list is open, for the Escape test below; returning false lets the
    // view handle the event itself.
    if (watched == m_intervals->view()) {
        if (event->type() == QEvent::Show) m_bDroppedDown = true;
        if (event->type() == QEvent::Hide) m_bDroppedDown = false;
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            if (watched == m_intervals && m_bDroppedDown) {
                // The key is consumed here, so the press that closes the list does not also close
                // the dialog.
                m_intervals->hidePopup();
                return true;
            }
            // The dialog handles Escape.
            return false;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == m_change) {
            OnBnClickedOptionSyncButton();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void COptionSync::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The dialog gives focus to the page as a whole when Tab leaves the tab bar. The Change button
    // receives it because this page never disables it, unlike the other controls.
    m_change->setFocus(Qt::OtherFocusReason);
}

bool COptionSync::focusNextPrevChild(bool next) {
    // Tab from the page's last enabled control goes to the first check box, and then to OK.
    QWidget* last = m_intervals->isEnabled()  ? static_cast<QWidget*>(m_intervals)
                    : m_autoSync->isEnabled() ? static_cast<QWidget*>(m_autoSync)
                                              : static_cast<QWidget*>(m_change);
    if (next && focusWidget() == last) {
        if (m_notify->isEnabled()) m_notify->setFocus(Qt::TabFocusReason);
        // With 1 as the first parameter the dialog moves the focus to OK, so the check box does
        // not keep it.
        SendKavelMessage(m_dialog, kOptionFocus, 1, 0);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
