#pragma once

// The small window in which the editor shows the title of the bookmark tab under the pointer:
// black text on the tool tips' light grey, in the UI face at 14 pixels.

#include <QLabel>
#include <QSize>
#include <QString>

class CPageIndexToolTip : public QLabel {
    Q_OBJECT

public:
    explicit CPageIndexToolTip(QWidget* parent = nullptr);

    // The text shown the next time the window shows.
    void SetToolTipText(const QString& text);
    const QString& GetToolTipText() const { return m_text; }
    // The stored text's width and height in the window's font.
    QSize GetTextSize() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_text;
};
