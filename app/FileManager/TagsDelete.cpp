#include "FileManager/TagsDelete.h"

#include <QLabel>
#include <QPushButton>

CTagsDelete::CTagsDelete(QWidget* parent) : CKavelDialog(616, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFont font = KavelDialogFont(500);
    setWindowTitle(KavelString(2066));
    setFixedSize(458, 140);
    m_first = MakeDialogText(this, "FirstLine");
    m_second = MakeDialogText(this, "SecondLine");
    m_separator = MakeDialogSeparator(this);
    m_ok = new QPushButton(KavelString(59441), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_cancel = new QPushButton(KavelString(59442), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QWidget* part : {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_second),
                          static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        part->setFont(font);
    m_first->setText(KavelString(2209));
    m_second->setText(KavelString(2210));
    m_first->setGeometry(30, 24, 398, 20);
    m_second->setGeometry(30, 44, 398, 20);
    m_ok->setGeometry(265, 97, 86, 26);
    m_cancel->setGeometry(359, 97, 86, 26);
    m_separator->setGeometry(0, 88, 458, 1);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}
