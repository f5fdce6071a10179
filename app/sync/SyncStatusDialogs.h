#pragma once

// The windows through which the frame tells the user about sync: the "Synchronisation
// completed" toast shown above the bottom of the frame for two seconds, the notice that only
// the local drive's notes can be reached, and the question to set up sync when none is set.

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

class CSyncCompleteDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShowMilliseconds = 2000;
    // The text's width plus this is the toast's.
    static constexpr int kTextMargin = 30;
    // The toast's top lies this far above the frame's bottom edge.
    static constexpr int kBottomOffset = 88;

    // Hidden until shown; frame is the window it is placed over (also its parent).
    explicit CSyncCompleteDialog(QWidget* frame);

    // Shows the toast, or only starts its two seconds again while it is shown.
    void ShowToastWithTimer();
    // The timer's end: stops and hides.
    void OnTimer();

    const QString& GetText() const { return m_text; }
    int GetToastWidth() const { return m_width; }
    QTimer& GetTimer() { return m_timer; }
    // The toast's font: the dialog face at 20 pixels, weight 500.
    static QFont ToastFont();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();

    QWidget* m_frame;
    QString m_text;
    bool m_firstPaint = true;
    int m_width = kTextMargin;
    QTimer m_timer;
};

// A notice with the caller's title and text and an OK button; OK, Enter and Escape end it with
// IDOK, the close box with IDCANCEL.
class CSyncInfoDlg : public CMessageBoxBase {
    Q_OBJECT

public:
    explicit CSyncInfoDlg(QWidget* parent = nullptr);

    // The text's height for a text of the width (pixels): a 16-pixel line per started 400.
    static int TextHeight(int textWidth) { return 16 * (textWidth / 400 + 1); }
    // Lays the box out from the members; DoModal does it first.
    void Prepare();

    QString m_strText;
    QString m_strTitle;

    QLabel* GetTextLabel() const { return m_text; }
    QPushButton* GetOkButton() const { return m_ok; }
    QLabel* GetSeparator() const { return m_separator; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);

    QLabel* m_text;
    QPushButton* m_ok;
};

// "Sync server is not set. ..." with "Sync settings" (the default button: IDOK) and Cancel.
class CSyncNoSetDialog : public CMessageBoxBase {
    Q_OBJECT

public:
    explicit CSyncNoSetDialog(QWidget* parent = nullptr);

    // The settings and Cancel buttons' widths for their texts' widths (pixels).
    static std::pair<int, int> ButtonWidths(int settingsTextWidth, int cancelTextWidth);
    void Prepare();

    QLabel* GetTextLabel() const { return m_text; }
    QPushButton* GetSettingsButton() const { return m_settings; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetSeparator() const { return m_separator; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_text;
    QPushButton* m_settings;
    QPushButton* m_cancel;
};
