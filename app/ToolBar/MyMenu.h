#pragma once

// The Customize My Menu dialog: on the left the catalogue entries not yet in the row (the
// separator stays until the row holds 15), on the right the row in order. ">>" appends the
// selected left entry, "<<" removes the selected row entry, "∧" and "∨" move it; OK stores the
// row in the options and rebuilds the toolbar's row, Cancel discards every change. Both lists
// are always rebuilt from the working text of the row.

#include <QString>
#include <memory>

#include "Common/KavelDialog.h"
#include "ToolBar/MyMenuCatalogue.h"

class CMyMenuLeftListCtrl;
class CMyMenuRightListCtrl;
class QLabel;
class QPushButton;

class CMyMenu : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 343;
    // Control ids.
    static constexpr int kAvailableLabel = 1062;
    static constexpr int kMyMenuLabel = 1063;
    static constexpr int kAddButton = 1061;
    static constexpr int kRemoveButton = 1059;
    static constexpr int kUpButton = 1057;
    static constexpr int kDownButton = 1060;

    explicit CMyMenu(QWidget* parent = nullptr);
    ~CMyMenu() override;

    // The working text of the row ("2\0\9\").
    const QString& GetMyMenuText() const;
    int GetSeparatorCount() const;
    CMyMenuLeftListCtrl* GetLeftList() const;
    CMyMenuRightListCtrl* GetRightList() const;
    QPushButton* GetButton(int id) const;

    void OnBnClickedRight();  // >>
    void OnBnClickedLeft();   // <<
    void OnBnClickedUp();
    void OnBnClickedDown();
    void OnBnClickedOk();
    void OnBnClickedCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { OnBnClickedCancel(); }

private:
    struct Private;

    void OnInitDialog();
    void CreateMyMenu();
    // Widens both lists to their longest entry name; what lies right of them moves over.
    void FitListsToNames();
    void fillLeftList();
    void fillRightList();
    void setFocusLeftList();
    void setFocusRightList();
    // The row's text from the right list's rows, in order.
    QString RowTextFromRightList() const;
    // Whether the right list holds the entry.
    bool IsInMyMenu(int index) const;
    void SelectRow(CMyMenuLeftListCtrl* list, int row);
    void ExchangeRightRows(int a, int b);

    std::unique_ptr<Private> d;
};
