/*
 * Shows a fixed-size box with two buttons at the mouse cursor and turns the way it is closed into
 * a result code. The text setters only store their values; DoModal copies them into the widgets
 * just before it runs the dialog, so they must be called before it. The position is worked out at
 * each show, from the cursor and the screen it is on.
 */
#include "Object/ObjectHyperTextDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "Common/KavelDialog.h"

namespace {

// The box's template (134 x 47 dialog units, buttons of 120 x 14 at 7,7 and 7,26) in pixels.
constexpr QSize kBoxSize{201, 76};
constexpr QRect kOpenRect{10, 11, 180, 23};
constexpr QRect kSelectRect{10, 42, 180, 23};
constexpr int kSelectText = 2358;  // "Select text"

}  // namespace

CObjectHyperTextDlg::CObjectHyperTextDlg()
    : QDialog(nullptr), m_open(new QPushButton(this)), m_select(new QPushButton(this)) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("ObjectHyperTextDlg"));
    setFixedSize(kBoxSize);
    m_open->setObjectName(QStringLiteral("HyperTextOpenButton"));
    m_open->setGeometry(kOpenRect);
    // Enter opens the link. The other button has autoDefault off, so it doesn't become the default
    // when it takes the focus.
    m_open->setDefault(true);
    m_open->setAutoDefault(true);
    m_select->setObjectName(QStringLiteral("HyperTextSelectButton"));
    m_select->setGeometry(kSelectRect);
    m_select->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_select, &QPushButton::clicked, this, [this] { done(IDNO); });
}

CObjectHyperTextDlg::~CObjectHyperTextDlg() = default;

void CObjectHyperTextDlg::setOpenButtonText(const QString& text) {
    m_openButtonText = text;
}

void CObjectHyperTextDlg::setHyperText(const QString& text) {
    m_hyperText = text;
}

int CObjectHyperTextDlg::DoModal() {
    OnInitDialog();
    return exec();
}

// Escape and the title bar's close button arrive here, which keeps them apart from the second
// button's IDNO.
void CObjectHyperTextDlg::reject() {
    done(IDCANCEL);
}

void CObjectHyperTextDlg::OnInitDialog() {
    m_select->setText(KavelString(kSelectText));
    if (!m_openButtonText.isEmpty()) m_open->setText(m_openButtonText);
    setWindowTitle(m_hyperText);
    m_open->setFocus();
}

void CObjectHyperTextDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The top-left corner at the cursor, the whole box on the cursor's screen.
    const QPoint cursor = QCursor::pos();
    QPoint at = cursor;
    const QScreen* screen = QGuiApplication::screenAt(cursor);
    // screenAt gives null when the cursor's point lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The frame may not be known yet at this point; the box's own size is the least that is
        // used.
        const QSize frame = frameGeometry().size().expandedTo(size());
        // right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a frame 201
        // wide gets at most x = 1719. The inner max keeps the upper bound from falling below the
        // lower one, which std::clamp requires, when the box is larger than the area.
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - frame.height())));
    }
    move(at);
}
