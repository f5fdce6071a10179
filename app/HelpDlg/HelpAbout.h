#pragma once

// The about box: the product's logo and name pictures, a build code made from the date the
// program file was last written, and a read-only text with the legal notice line and the notice
// of the libraries the program links.

#include <QDate>
#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class CHelpAbout : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 492;
    static constexpr int kWidth = 612;
    static constexpr int kHeightBelowCaption = 363;

    explicit CHelpAbout(QWidget* parent = nullptr);
    ~CHelpAbout() override;

    // Lays the box out and fills its texts; the first show does it too.
    void OnInitDialog();

    // "_NK05" for 5 November 2014: the year as the character Y - 1936, the month as 64 + M, the
    // day in two digits. "" for an invalid date or a year the code cannot carry.
    static QString BuildCode(const QDate& date);
    // The build code of the file's last write (UTC); "" when the file cannot be read.
    static QString BuildCodeOfFile(const QString& path);
    // The text of the box: a line break, the legal notice line, an empty line, the notice.
    static QString AboutText();
    // The notice of the libraries the program links and their licences.
    static QString OpenSourceNotice();

    QLabel* GetVersionLabel() const { return m_version; }
    QPlainTextEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }
    // The program file the build code is read from (tests point it elsewhere).
    void SetProgramFile(const QString& path) { m_programFile = path; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_version;
    QPlainTextEdit* m_edit;
    QPushButton* m_ok;
    QString m_programFile;
    bool m_initialised = false;
};
