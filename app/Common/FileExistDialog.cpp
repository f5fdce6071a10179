#include "Common/FileExistDialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

FileExistDialog::FileExistDialog(QWidget* notify) : CMessageBoxBase(355, notify), m_notify(notify) {
    ORVI_LOG(2, kLogPrefix, "FileExistDialog()");
    m_message = MakeText("Message");
    m_applyAll = new QCheckBox(this);
    m_applyAll->setObjectName(QStringLiteral("ApplyAll"));
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("YesButton"));
    m_yes->setDefault(true);
    m_no = new QPushButton(this);
    m_no->setObjectName(QStringLiteral("NoButton"));
    connect(m_yes, &QPushButton::clicked, this, [this] { Answer(IDOK); });
    connect(m_no, &QPushButton::clicked, this, [this] { Answer(IDCANCEL); });
}

FileExistDialog::~FileExistDialog() {
    ORVI_LOG(2, kLogPrefix, "~FileExistDialog()");
}

QString FileExistDialog::ShownName(const QString& path) {
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    const QList<uint> characters = name.toUcs4();
    if (characters.size() < 21) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), 18) +
           QStringLiteral("...");
}

void FileExistDialog::Prepare() {
    ORVI_LOG(2, kLogPrefix, "FileExistDialog::OnInitDialog()");
    const QString name = ShownName(m_strPath);
    QString text;
    switch (m_nMessageKind) {
        case 0:
            text =
                tr("A file with the same name (%1) already exists on the server. Replace with this "
                   "file?");
            break;
        case 1:
            text = tr(
                "A file with the same name (%1) already exists on the device. Replace this file?");
            break;
        default:
            text = tr("The folder %1 already exists on the device. Replace this folder?");
            break;
    }
    text = text.arg(name);
    m_message->setText(text);
    m_applyAll->setText(tr("Apply to all selected files"));
    const int width = QFontMetrics(KavelDialogFont(QFont::Normal)).horizontalAdvance(text);
    const int lines = width / 320;
    const bool rest = width - lines * 320 > 29;
    const int boxWidth = rest ? 320 : 350;
    const int h = (rest ? lines + 1 : lines) * 16;
    if (m_bSingleItem) {
        setFixedSize(458, CaptionHeight + 133);
        m_message->setGeometry(86, 25, 320, 31);
        m_applyAll->hide();
        m_separator->setGeometry(0, 88, 458, 1);
        m_yes->setGeometry(262, 97, 86, 26);
        m_no->setGeometry(358, 97, 86, 26);
        m_icon = KavelIconPicture(1468);
        m_iconSize = QSize(30, 30);
    } else {
        setFixedSize(458, CaptionHeight + h + 146);
        m_message->setGeometry(86, 25, boxWidth, h + 1);
        m_applyAll->setGeometry(86, h + 53, 320, 17);
        m_applyAll->show();
        m_separator->setGeometry(0, h + 100, 458, 1);
        m_yes->setGeometry(264, h + 109, 86, 26);
        m_no->setGeometry(358, h + 109, 86, 26);
        m_icon = KavelIconPicture(1469);
        m_iconSize = QSize(35, 29);
    }
    if (QWidget* owner =
            parentWidget() ? parentWidget() : qobject_cast<QWidget*>(GetMainFrameWindow()))
        move(owner->frameGeometry().center() - rect().center());
    setWindowTitle(KavelString(57344));
    m_yes->setText(KavelString(59444));
    m_no->setText(KavelString(59446));
}

void FileExistDialog::showEvent(QShowEvent* event) {
    Prepare();
    CMessageBoxBase::showEvent(event);
}

void FileExistDialog::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    if (m_icon.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QRect(QPoint(m_bSingleItem ? 40 : 38, 26), m_iconSize), m_icon);
}

void FileExistDialog::Answer(int result) {
    ORVI_LOG(2, kLogPrefix, result == IDOK ? "OnBnClickedOk()" : "OnBnClickedCancel()");
    m_bApplyAll = !m_bSingleItem && m_applyAll->isChecked();
    done(result);
    if (!m_bNoNotify && !m_bNoNotify2)
        SendKavelMessage(m_notify.data(), result == IDOK ? kYesMessage : kNoMessage,
                         m_bApplyAll ? 1 : 0, 0);
}
