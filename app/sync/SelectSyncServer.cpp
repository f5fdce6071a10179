#include "sync/SelectSyncServer.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "Common/CommonUtil.h"

namespace {

constexpr int kWidth = 340;
constexpr int kTextWidth = 292;
constexpr int kLineHeight = 18;
// The explanation and the three labels' strings.
constexpr int kExplanationString = 2191;
constexpr int kLabelStrings[3] = {2130, 2182, 32984};
constexpr int kRadioTops[3] = {38, 68, 94};

void MakeBlack(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
}

}  // namespace

CSelectSyncServer::CSelectSyncServer(int syncType, QWidget* parent) : CKavelDialog(1444, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_explanation = MakeDialogText(this, "Explanation");
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeBlack(m_explanation);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_radios[i] = new QRadioButton(this);
        m_radios[i]->setObjectName(QStringLiteral("Radio%1").arg(i));
        m_radios[i]->installEventFilter(this);
        m_group->addButton(m_radios[i], i);
        m_labels[i] = MakeDialogText(this, "Label");
        m_labels[i]->setObjectName(QStringLiteral("Label%1").arg(i));
        MakeBlack(m_labels[i]);
        m_labels[i]->installEventFilter(this);
    }
    m_separator = MakeDialogSeparator(this);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_ok->installEventFilter(this);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        const int chosen = GetCheckedIndex();
        if (chosen < 0) return;
        m_nSelection = chosen;
        done(IDOK);
    });
    // OK stands for a choice: with none made it waits for one (ending the start-up's question
    // with no service would end the start-up itself).
    connect(m_group, &QButtonGroup::idToggled, this,
            [this](int, bool) { m_ok->setEnabled(GetCheckedIndex() >= 0); });
    if (syncType >= 0 && syncType <= 2) m_radios[syncType]->setChecked(true);
    m_ok->setEnabled(GetCheckedIndex() >= 0);
}

int CSelectSyncServer::TextHeight(int textWidth) {
    if (textWidth <= 0) return 0;
    return kLineHeight * ((textWidth + kTextWidth - 1) / kTextWidth);
}

int CSelectSyncServer::GetCheckedIndex() const {
    return m_group->checkedId();
}

void CSelectSyncServer::Prepare() {
    const QFont font = KavelDialogFont(500);
    const QString explanation = KavelString(kExplanationString);
    const int b = TextHeight(QFontMetrics(font).horizontalAdvance(explanation));
    setFixedSize(kWidth, 174 + b);
    if (QWidget* frame = qobject_cast<QWidget*>(GetMainFrameWindow())) {
        const QPoint centre = frame->frameGeometry().center();
        move(centre.x() - 180, centre.y() - 130);
    }
    m_explanation->setFont(font);
    m_explanation->setGeometry(24, 20, kTextWidth, b);
    m_explanation->setText(explanation);
    for (int i = 0; i < 3; ++i) {
        m_radios[i]->setGeometry(24, b + kRadioTops[i], 13, 13);
        m_labels[i]->setFont(font);
        m_labels[i]->setGeometry(46, b + kRadioTops[i], 200, 17);
        m_labels[i]->setText(KavelString(kLabelStrings[i]));
    }
    m_separator->setGeometry(0, b + 129, kWidth, 1);
    m_ok->setFont(font);
    m_ok->setGeometry(240, b + 138, 86, 26);
    m_ok->setText(KavelString(59441));
    setWindowTitle(KavelString(2336));
}

void CSelectSyncServer::showEvent(QShowEvent* event) {
    Prepare();
    CKavelDialog::showEvent(event);
}

void CSelectSyncServer::Select(int index) {
    m_radios[index]->setChecked(true);
}

bool CSelectSyncServer::MoveChoice(int key) {
    int step = 0;
    switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            step = 2;  // one back, round the group of three
            break;
        default:
            return false;
    }
    const int current = GetCheckedIndex();
    if (current >= 0) Select((current + step) % 3);
    return true;
}

bool CSelectSyncServer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && MoveChoice(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_labels[i]) {
                Select(i);
                return true;
            }
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

void CSelectSyncServer::keyPressEvent(QKeyEvent* event) {
    if (!MoveChoice(event->key())) CKavelDialog::keyPressEvent(event);
}
