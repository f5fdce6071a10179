/*
 * Builds the about box from fixed positions, two pictures painted straight onto the dialog and
 * three child widgets. The constructor sets names and colours, while OnInitDialog adds the texts,
 * fonts and places at the first show or when called earlier. The version shown is a short code
 * worked out from the program file's modification date, which passes from BuildCodeOfFile to
 * BuildCode.
 */
#include "HelpDlg/HelpAbout.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <ctime>

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr unsigned kAboutLogoPicture = 1464;
constexpr unsigned kAboutNamePicture = 1465;
// These values carry no alpha; QColor built from a QRgb ignores it and is opaque.
constexpr QRgb kAboutTextColour = 0x333333;
constexpr QRgb kAboutFrameColour = 0xa9a9a7;
// The year the build code's first character counts from ('A' is 2001).
constexpr int kAboutBuildYearBase = 1936;
// The edit control's text keeps this far from its left and right edges.
constexpr int kAboutEditMargin = 11;

QString AboutTr(const char* text) {
    return QCoreApplication::translate("Kavel", text);
}

}  // namespace

CHelpAbout::CHelpAbout(QWidget* parent)
    : CKavelDialog(kTemplateId, parent),
      m_version(new QLabel(this)),
      m_edit(new QPlainTextEdit(this)),
      m_ok(new QPushButton(this)),
      m_programFile(QCoreApplication::applicationFilePath()) {
    ORVI_LOG(2, kLogPrefix, "CHelpAbout()");
    m_version->setObjectName(QStringLiteral("AboutVersion"));
    m_edit->setObjectName(QStringLiteral("AboutText"));
    m_edit->setReadOnly(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_ok->setObjectName(QStringLiteral("AboutOk"));
    m_ok->setDefault(true);
    // The dialog ends with IDOK as its result.
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, QColor(kAboutTextColour));
    m_edit->setPalette(palette);
    palette = m_version->palette();
    palette.setColor(QPalette::WindowText, QColor(kAboutTextColour));
    m_version->setPalette(palette);
}

CHelpAbout::~CHelpAbout() {
    ORVI_LOG(2, kLogPrefix, "~CHelpAbout()");
}

QString CHelpAbout::BuildCode(const QDate& date) {
    if (!date.isValid()) return QString();
    // The offset from the base year is itself the character code. 2024 gives 88, 'X', so 9 March
    // 2024 becomes "_XC09". The printable range 0x21 to 0x7e covers the years 1969 to 2062; others
    // give an empty code.
    const int year = date.year() - kAboutBuildYearBase;
    // Printable characters only.
    if (year < 0x21 || year > 0x7e) return QString();
    const int day = date.day();
    QString code(u'_');
    code += QChar(year);
    code += QChar(64 + date.month());
    // Tens and units are written apart, so that day 7 becomes "07" and the code keeps five
    // characters.
    code += QChar(u'0' + day / 10);
    code += QChar(u'0' + day % 10);
    return code;
}

QString CHelpAbout::BuildCodeOfFile(const QString& path) {
    struct stat st;
    // stat follows symbolic links, so a linked program file gives the date of its target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    std::tm utc = {};
    const std::time_t written = st.st_mtime;
    // UTC makes the code the same in every time zone; local time could shift a file written near
    // midnight to the neighbouring day.
    if (::gmtime_r(&written, &utc) == nullptr) return QString();
    // tm_year counts from 1900 and tm_mon from 0, while QDate expects the full year and months
    // from 1.
    return BuildCode(QDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday));
}

QString CHelpAbout::OpenSourceNotice() {
    return QStringLiteral(
        "Kavel uses the following libraries:\n"
        "\n"
        "Qt 6 (Core, Gui, Widgets, Network, Multimedia, WebEngine)\n"
        "  GNU Lesser General Public License, version 3\n"
        "cairo\n"
        "  GNU Lesser General Public License, version 2.1, or Mozilla Public License 1.1\n"
        "SQLite\n"
        "  Public domain\n"
        "libcurl\n"
        "  curl licence (MIT/X derivative)\n"
        "zlib\n"
        "  zlib licence\n"
        "libpng, libjpeg-turbo\n"
        "  libpng licence; IJG and BSD-style licences\n"
        "FreeType, fontconfig, HarfBuzz\n"
        "  FreeType licence; MIT licence\n"
        "glog\n"
        "  BSD 3-clause licence\n"
        "OpenSSL\n"
        "  Apache License 2.0\n");
}

QString CHelpAbout::AboutText() {
    // The legal notice line ends with its own line break.
    const QString legal = AboutTr("Copyright (C) Velmora. All rights reserved.") + u'\n';
    // The legal line's own break and the two added here leave two empty lines before the notice.
    return u'\n' + legal + QStringLiteral("\n\n") + OpenSourceNotice();
}

void CHelpAbout::OnInitDialog() {
    ORVI_LOG(2, kLogPrefix, "OnInitDialog()");
    // Set first, so that a show following a direct call does not lay the box out again. Direct
    // calls are not held back and read the program file anew, so a path given to SetProgramFile
    // counts if it is set before this runs.
    m_initialised = true;
    setWindowTitle(AboutTr("About Kavel"));
    m_ok->setText(KavelString(59441));
    setFixedSize(kWidth, CaptionHeight + kHeightBelowCaption);
    // Without an owner the box is centred in the primary screen's available area, and without a
    // screen it stays where it is.
    if (QWidget* owner = parentWidget()) {
        MoveCentredOver(this, owner);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    m_version->setGeometry(111, 85, 200, 17);
    m_edit->setGeometry(35, 119, 542, 194);
    m_ok->setGeometry(496, 325, 81, 23);
    // An empty code, as for a file that cannot be read, still gives a label, just without anything
    // after the word.
    const QString code = BuildCodeOfFile(m_programFile);
    m_version->setText(AboutTr("Version %1").arg(code));
    const QFont font = KavelDialogFont(QFont::Normal);
    m_version->setFont(font);
    m_edit->setFont(font);
    m_ok->setFont(font);
    m_edit->setContentsMargins(kAboutEditMargin, 0, kAboutEditMargin, 0);
    m_edit->setPlainText(AboutText());
}

void CHelpAbout::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

void CHelpAbout::paintEvent(QPaintEvent* event) {
    // The base paints first, so that the pictures and the frame line lie on top of its background.
    CKavelDialog::paintEvent(event);
    QPainter painter(this);
    const QImage logo = KavelIconPicture(kAboutLogoPicture);
    // A picture that cannot be had is left out and the rest is still drawn.
    if (!logo.isNull()) painter.drawImage(QRect(35, 35, 69, 69), logo);
    const QImage name = KavelIconPicture(kAboutNamePicture);
    if (!name.isNull()) painter.drawImage(QRect(104, 35, 193, 40), name);
    painter.setPen(QColor(kAboutFrameColour));
    painter.setBrush(Qt::NoBrush);
    // drawRect outlines one pixel more than the width and height given, so the line runs at x 34
    // and 577 and y 118 and 313. That is just outside the edit control, which fills 35 to 576 and
    // 119 to 312.
    painter.drawRect(34, 118, 543, 195);
}
