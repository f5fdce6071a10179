#include "FileManager/WelcomeDlg.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "Common/NoteOptions.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr QRgb kWelcomeTextColour = 0x333333;
constexpr QRgb kWelcomeSeparatorColour = 0x9a9a9a;
// The cover list of notes that draw their cover from their first page.
constexpr const char* kWelcomeFirstPageCover = "0\\";

QString WelcomeTr(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

QLabel* WelcomeMakePanel(QWidget* parent, const char* name, QRgb background) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(background));
    palette.setColor(QPalette::WindowText, QColor(kWelcomeTextColour));
    label->setPalette(palette);
    return label;
}

}  // namespace

CWelcomeDlg::CWelcomeDlg(QWidget* parent, CNoteOptions* options)
    : CKavelDialog(kTemplateId, parent),
      m_options(options),
      m_background(WelcomeMakePanel(this, "WelcomeBackground", 0xffffff)),
      m_upperPanel(WelcomeMakePanel(this, "WelcomeUpper", 0xffffff)),
      m_lowerPanel(WelcomeMakePanel(this, "WelcomeLower", 0xffffff)),
      m_separator(WelcomeMakePanel(this, "WelcomeSeparator", kWelcomeSeparatorColour)),
      m_message(WelcomeMakePanel(this, "WelcomeMessage", 0xffffff)),
      m_start(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    ORVI_LOG(2, kLogPrefix, "CWelcomeDlg()");
    m_start->setObjectName(QStringLiteral("WelcomeStart"));
    m_cancel->setObjectName(QStringLiteral("WelcomeCancel"));
    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &CWelcomeDlg::OnBnClickedStart);
    connect(m_cancel, &QPushButton::clicked, this, &CWelcomeDlg::OnBnClickedCancel);
}

CWelcomeDlg::~CWelcomeDlg() {
    ORVI_LOG(2, kLogPrefix, "~CWelcomeDlg()");
}

void CWelcomeDlg::OnInitDialog() {
    ORVI_LOG(2, kLogPrefix, "OnInitDialog()");
    m_initialised = true;
    const QFont font = KavelDialogFont(QFont::Normal);
    setFixedSize(kWidth, CaptionHeight + kHeightBelowCaption);
    if (QWidget* owner = parentWidget()) {
        MoveCentredOver(this, owner);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    const QRect client = rect();
    m_background->setGeometry(client);
    m_upperPanel->setGeometry(0, 0, client.width(), 129);
    const QRect lower(0, 81, client.width(), client.height() - 130);
    m_lowerPanel->setGeometry(lower);
    m_separator->setGeometry(0, 80, client.width(), 1);
    m_message->setGeometry(0, 33, client.width(), 17);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(font);
    const int buttonTop = lower.top() + 9;
    m_start->setGeometry(lower.right() + 1 - 193, buttonTop, 86, 26);
    m_cancel->setGeometry(lower.right() + 1 - 99, buttonTop, 86, 26);
    m_start->setFont(font);
    m_cancel->setFont(font);
    setWindowTitle(WelcomeTr("Welcome!"));
    m_message->setText(WelcomeTr("Create notes to tell your stories."));
    m_start->setText(WelcomeTr("Start"));
    m_cancel->setText(KavelString(59442));
}

void CWelcomeDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CWelcomeDlg::OnBnClickedStart() {
    ORVI_LOG(2, kLogPrefix, "OnBnClickedStart()");
    done(IDOK);
}

void CWelcomeDlg::OnBnClickedCancel() {
    ORVI_LOG(2, kLogPrefix, "OnBnClickedCancel()");
    CNoteOptions* options = m_options != nullptr ? m_options : NoteOptions();
    if (options != nullptr) options->SetDefaultCoverName(QLatin1String(kWelcomeFirstPageCover));
    done(IDCANCEL);
}
