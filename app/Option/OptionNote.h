#pragma once

// The Note page of the options dialog: the size pictures are inserted at.

#include <QWidget>

class QComboBox;
class QLabel;

class COptionNote : public QWidget {
    Q_OBJECT

public:
    COptionNote(QObject* dialog, QWidget* parent);
    ~COptionNote() override;

    int MeasureWidth() const;
    QComboBox* SizeList() const { return m_list; }

    int m_nImageSize = 0;  // 0 original, 1 large 70 %, 2 medium 30 %, 3 small 10 %

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void OnInitDialog();

    QObject* m_dialog;
    QLabel* m_label = nullptr;
    QComboBox* m_list = nullptr;
};
