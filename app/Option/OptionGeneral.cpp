/*
 * Edits three options in memory: start on login, the update check and the data folder. The
 * constructor copies the stored values into public members, the controls change those members, and
 * each change is reported to the dialog with kOptionChanged; nothing here writes them back to the
 * stored options. The dialog can send kOptionShowFolder to bring back the stored folder, and the
 * page sends kOptionFocus when Tab leaves its last control. MeasureWidth places the controls and
 * returns the width the page needs, and Layout then fits them to a given width, so it relies on
 * MeasureWidth having run.
 */
#include "Option/OptionGeneral.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <algorithm>

#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Option/OptionHost.h"
#include "Option/OptionMessages.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] Option\\OptionGeneral ";

// Uses the same font the controls are given in OnInitDialog. Measuring with another one would give
// widths that do not fit the text.
int TextWidth(const QString& text) {
    return QFontMetrics(KavelDialogFont(500)).horizontalAdvance(text);
}

// At least 86 pixels: a label of 60 gives 86, one of 100 gives 106.
int ButtonWidth() {
    return std::max(86, TextWidth(KavelString(2269)) + 6);
}

// A folder without its trailing separators, as folders are compared.
QString Plain(const QString& folder) {
    // Makes different spellings of one folder equal: "/home/a//b/" becomes "/home/a/b". The length
    // test below keeps the root "/" from being cut to nothing.
    QString out = QDir::cleanPath(folder);
    while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
}

}  // namespace

COptionGeneral::COptionGeneral(QObject* dialog, COptionHost* host, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_host(host) {
    ORVI_LOG(0, kLogPrefix, "COptionGeneral()");
    // Without loaded options the defaults from the header stay. The members must be set before
    // OnInitDialog, which fills the controls from them.
    if (const CNoteOptions* options = NoteOptions()) {
        m_bAutoStart = options->m_values.appAutoStartup;
        m_bUpdateCheck = options->m_values.autoCheckForUpdate;
        m_strFolder = options->m_values.localFolderPath;
    }
    OnInitDialog();
}

COptionGeneral::~COptionGeneral() {
    ORVI_LOG(0, kLogPrefix, "~COptionGeneral()");
}

void COptionGeneral::OnInitDialog() {
    ORVI_LOG(0, kLogPrefix, "OnInitDialog()");
    const QFont font = KavelDialogFont(500);
    m_start = new QCheckBox(KavelString(2266), this);
    m_update = new QCheckBox(KavelString(2267), this);
    m_label = new QLabel(KavelString(2268), this);
    m_edit = new QLineEdit(m_strFolder, this);
    m_edit->setReadOnly(true);
    m_change = new QPushButton(KavelString(2269), this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_update, m_label, m_edit, m_change})
        w->setFont(font);
    m_start->setChecked(m_bAutoStart);
    m_update->setChecked(m_bUpdateCheck);
    if (QSettings().value(QStringLiteral("Update/DownloadPage")).toString().trimmed().isEmpty()) {
        // Nothing to check against: the option says which setting names the check's address.
        m_update->setChecked(false);
        m_update->setEnabled(false);
        m_update->setText(KavelString(2267) + QLatin1Char(' ') +
                          tr("(off: set Update/DownloadPage in the settings)"));
    }
    m_change->installEventFilter(this);
    m_edit->installEventFilter(this);
    connect(m_start, &QCheckBox::clicked, this, [this] {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedCheck1()");
        // The member decides and the box follows it. setChecked does not emit clicked, so this
        // does not call itself again.
        m_bAutoStart = !m_bAutoStart;
        m_start->setChecked(m_bAutoStart);
        Changed();
    });
    connect(m_update, &QCheckBox::clicked, this, [this] {
        ORVI_LOG(0, kLogPrefix, "OnBnClickedCheck2()");
        m_bUpdateCheck = !m_bUpdateCheck;
        m_update->setChecked(m_bUpdateCheck);
        Changed();
    });
    connect(m_change, &QPushButton::clicked, this, &COptionGeneral::OnBnClickedButton1);
    // Comes last because it measures the final texts, including the longer one of a disabled
    // update check.
    Layout(MeasureWidth());
}

void COptionGeneral::Changed() {
    SendKavelMessage(m_dialog, kOptionChanged, 0, 0);
}

int COptionGeneral::MeasureWidth() const {
    const int a = TextWidth(KavelString(2266));
    // Reads the label itself, not the string table, since OnInitDialog may have added the hint to
    // it.
    const int b = TextWidth(m_update->text());
    const int c = TextWidth(KavelString(2268));
    m_start->setGeometry(15, 20, a + 16, 20);
    m_update->setGeometry(15, 50, b + 16, 20);
    m_label->setGeometry(15, 138, c, 20);
    const int button = ButtonWidth();
    m_change->setGeometry(320, 160, button, 26);
    // The folder row needs 300 pixels beside the button, so with the smallest button of 86 the
    // page is at least 386 wide.
    return std::max({a, b, c, button + 300});
}

// Only widths and the folder row change here; the other positions and heights come from
// MeasureWidth. For width 386 and button 86 the edit is 386 - 86 - 40 = 260 wide and ends at 275,
// and the button runs from 295 to 381.
void COptionGeneral::Layout(int width) {
    const int b = ButtonWidth();
    m_start->resize(width, m_start->height());
    m_update->resize(width, m_update->height());
    m_label->resize(width, m_label->height());
    m_edit->setGeometry(15, 160, std::max(0, width - b - 40), 26);
    m_change->setGeometry(width - b - 5, 160, b, 26);
}

void COptionGeneral::OnBnClickedButton1() {
    ORVI_LOG(0, kLogPrefix, "OnBnClickedButton1()");
    // Without a host, or when the chooser is cancelled, the page stays as it was and the dialog is
    // not told of a change.
    if (m_host == nullptr) return;
    const QString chosen = m_host->ChooseFolder(this, KavelString(2349));
    if (chosen.isEmpty()) return;
    // The program's own folders cannot hold the library.
    for (const QString& folder : m_host->ProgramFolders()) {
        if (!folder.isEmpty() && Plain(folder) == Plain(chosen)) {
            COneButtonDialog box(this);
            box.SetTitle(KavelString(57344));
            box.SetMessage(KavelString(59674));
            box.DoModal();
            return;
        }
    }
    // Only the page's own value changes here; the library is not moved.
    m_strFolder = Plain(chosen);
    m_edit->setText(m_strFolder);
    Changed();
}

void COptionGeneral::ShowStoredFolder() {
    // Replaces a folder that was chosen but not stored. Without options the page's current value
    // stays.
    if (const CNoteOptions* options = NoteOptions())
        m_strFolder = options->m_values.localFolderPath;
    m_edit->setText(m_strFolder);
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool COptionGeneral::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto* message = static_cast<CKavelMessageEvent*>(event);
        if (message->message == kOptionShowFolder) {
            ShowStoredFolder();
            // The sender's answer travels back in the event. Other messages go on to QWidget.
            message->result = 0;
            return true;
        }
    }
    return QWidget::event(event);
}

bool COptionGeneral::eventFilter(QObject* watched, QEvent* event) {
    // The filter is also installed on the edit, but only key presses on the change button are
    // handled. Returning true stops Enter here, so it opens the chooser once and goes no further.
    if (event->type() == QEvent::KeyPress && watched == m_change) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnBnClickedButton1();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool COptionGeneral::focusNextPrevChild(bool next) {
    if (!next) return QWidget::focusNextPrevChild(next);
    QWidget* focus = focusWidget();
    if (focus == m_edit) {
        m_change->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (focus == m_change) {
        // Tab on the last control leaves the page. Focus is set on the first box before the dialog
        // is asked to focus OK, so that box is the page's remembered focus widget.
        m_start->setFocus(Qt::TabFocusReason);
        SendKavelMessage(m_dialog, kOptionFocus, 1, 0);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}
