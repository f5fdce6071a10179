#pragma once

// The General page of the options dialog: start on login, the update check and the data folder
// (shown read-only, changed through the folder chooser).

#include <QString>
#include <QWidget>

class COptionHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class COptionGeneral : public QWidget {
    Q_OBJECT

public:
    COptionGeneral(QObject* dialog, COptionHost* host, QWidget* parent);
    ~COptionGeneral() override;

    int MeasureWidth() const;
    void Layout(int width);

    QString GetFolderPath() const { return m_strFolder; }
    // Shows the stored data folder again and focuses the edit.
    void ShowStoredFolder();
    void OnBnClickedButton1();

    QCheckBox* StartCheck() const { return m_start; }
    QCheckBox* UpdateCheck() const { return m_update; }
    QLineEdit* FolderEdit() const { return m_edit; }
    QPushButton* ChangeButton() const { return m_change; }

    bool m_bAutoStart = true;
    bool m_bUpdateCheck = true;
    QString m_strFolder;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnInitDialog();
    void Changed();

    QObject* m_dialog;
    COptionHost* m_host;
    QCheckBox* m_start = nullptr;
    QCheckBox* m_update = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_change = nullptr;
    bool m_tabbedToStart = false;
};
