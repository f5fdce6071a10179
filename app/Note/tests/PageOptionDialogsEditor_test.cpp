// The program's page option dialogs run by the editor: the grid dialog's choices reach the
// note's guide lines at once, and the editor keeps or puts back the spacing by its answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <limits>

#include "EditorTestRig.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "Note/NoteEditView.h"
#include "Note/PageOptionBackground.h"
#include "Note/PageOptionDialogs.h"
#include "Note/PageOptionGridView.h"
#include "NoteHelper/NoteHelper.h"
#include "PageDocHelper/PageDocHelper.h"

namespace {

using editor_test::EditorTest;

// Checks what the editor does with the answer of its grid and background dialogs, using the
// program's real dialogs and, for odd spacings, a stub that records the spacing it is offered and
// answers Cancel. The scripts queue a zero timer that finds the active modal dialog, makes the
// choices and presses a button. A script must therefore be queued before the editor call that
// opens the dialog, since that call blocks until the dialog is answered. Afterwards the tests read
// the note's guide line spacing or the page's stored picture name.
class ShownSpacing : public IPageGridDialog {
public:
    // Stays -1 until the dialog runs, which tells "not opened" from "opened with 0".
    int shown = -1;
    bool Run(CNoteEditView&, int spacing) override {
        shown = spacing;
        return false;
    }
};

class GridDialogEditorTest : public EditorTest {
protected:
    // While the dialog runs: the choices, each followed by the note's spacing; then OK or
    // Cancel.
    void Script(std::vector<int> choices, bool ok) {
        QTimer::singleShot(0, qApp, [this, choices, ok] {
            auto* dialog = qobject_cast<CPageOptionGridView*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            for (int c : choices) {
                dialog->Choose(c);
                // Read straight after the choice, with the dialog still open, so the list shows
                // what the note had before OK or Cancel.
                seen_.push_back(grid_->getCoordinateSize());
            }
            (ok ? dialog->GetOkButton() : dialog->GetCancelButton())->click();
        });
    }
    // Must be set before a script runs, because the timer reads the spacing through it.
    ControlCore::GuideLineHelper* grid_ = nullptr;
    std::vector<float> seen_;
};

TEST_F(GridDialogEditorTest, ChoicesShowAtOnceCancelPutsTheSpacingBackAndOkKeepsIt) {
    CNoteEditView* view = Open("grid-dialog.kvx", 1);
    ASSERT_NE(view, nullptr);
    grid_ = view->GetNoteHelper()->getGuideLineHelper();
    ASSERT_NE(grid_, nullptr);
    // A known start value, different from the spacings chosen below, so that a restored spacing
    // can be told from a kept one.
    grid_->setCoordinateSize(0.0f);
    CPageGridDialogRunner runner;
    view->SetPageOptionDialogs(nullptr, &runner);
    Script({2, 4, 1}, false);
    view->OnPageOptionGrid();
    // Choices 2, 4 and 1 give 72, 126 and 36. The last one leaves 36 in the note, so the 0 checked
    // next must come from Cancel.
    EXPECT_EQ(seen_, (std::vector<float>{72.0f, 126.0f, 36.0f}));
    EXPECT_EQ(grid_->getCoordinateSize(), 0.0f);
    seen_.clear();
    Script({3}, true);
    view->OnPageOptionGrid();
    EXPECT_EQ(grid_->getCoordinateSize(), 90.0f);
}

TEST_F(GridDialogEditorTest, ASpacingNoIntegerHoldsOpensTheDialogOnNoGrid) {
    CNoteEditView* view = Open("grid-odd.kvx", 1);
    ASSERT_NE(view, nullptr);
    ControlCore::GuideLineHelper* grid = view->GetNoteHelper()->getGuideLineHelper();
    ASSERT_NE(grid, nullptr);
    ShownSpacing dialog;
    view->SetPageOptionDialogs(nullptr, &dialog);
    // NaN, infinity and 1e20 in either sign have no int value, and converting them directly is
    // undefined in C++. The editor has to offer 0 for them instead.
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), 1e20f, -1e20f,
                      std::numeric_limits<float>::infinity()}) {
        grid->setCoordinateSize(odd);
        // Without this reset, a dialog that did not open would pass on the 0 left by the previous
        // value.
        dialog.shown = -1;
        view->OnPageOptionGrid();
        EXPECT_EQ(dialog.shown, 0) << odd;
    }
    // An ordinary spacing still arrives unchanged after the odd ones.
    grid->setCoordinateSize(72.0f);
    view->OnPageOptionGrid();
    EXPECT_EQ(dialog.shown, 72);
}

}  // namespace

namespace {

// Runs the picture dialog over pictures the test creates itself; each must be on disk before the
// dialog opens, since the script looks it up in the dialog's list.
class BackgroundDialogEditorTest : public EditorTest {
protected:
    // An own picture of portrait notes, where the program keeps them.
    QString OwnPicture(const char* name, QColor colour) {
        // The folder follows XDG_DATA_HOME; if that were unset, the path would start at the file
        // system's root.
        const QString folder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                               "/Kavel/Template/background/background_portrait/BackgroundImage";
        QDir().mkpath(folder);
        QImage image(108, 192, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder + "/" + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static std::string PictureName(CNoteEditView* view) {
        // Reads the name stored with the current page, which is the bare file name "a_red.png" and
        // not the full path.
        ControlCore::CPageDocHelper helper(view->GetNoteHelper()->getCurrentPageDoc());
        return helper.GetExtraDataString("BackgroundPathKey");
    }
    // While the dialog runs: a click on the picture, then OK or Cancel.
    void Script(const QString& picture, bool ok) {
        QTimer::singleShot(0, qApp, [picture, ok] {
            auto* dialog = qobject_cast<CPageOptionBackground*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The list is searched by full path, and indexOf gives -1 for a picture it does not
            // hold.
            const int row = static_cast<int>(dialog->GetPictureList().pictures.indexOf(picture));
            ASSERT_GE(row, 0);
            dialog->OnItemClicked(row);
            (ok ? dialog->GetOkButton() : dialog->GetCancelButton())->click();
        });
    }
};

TEST_F(BackgroundDialogEditorTest, AnOwnPictureChosenAndKeptOrCancelled) {
    CNoteEditView* view = Open("bg-dialog.kvx", 1);
    ASSERT_NE(view, nullptr);
    const QString red = OwnPicture("a_red.png", Qt::red);
    const QString blue = OwnPicture("b_blue.png", Qt::blue);
    CPageBackgroundDialogRunner runner;
    view->SetPageOptionDialogs(&runner, nullptr);
    Script(red, true);
    view->OnPageOptionBackground();
    EXPECT_EQ(PictureName(view), "a_red.png");
    // The rendered page is kept as well as the name, so a blue picture left showing after Cancel
    // would be noticed even if the stored name were right.
    const QImage kept = view->CapturePageForPrint(0, 0.25f);
    Script(blue, false);
    view->OnPageOptionBackground();
    EXPECT_EQ(PictureName(view), "a_red.png");
    EXPECT_EQ(view->CapturePageForPrint(0, 0.25f), kept);
}

}  // namespace
