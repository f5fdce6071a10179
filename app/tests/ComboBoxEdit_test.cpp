#include "Common/ComboBoxEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "WindowTestSupport.h"

namespace {

using kavel_app_test::Painted;

class SkinComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavel_app_test::PinUiFace();
        host.setGeometry(100, 100, 400, 300);
        combo = new CSkinCombo;
        ASSERT_TRUE(combo->Create(0, QRect(10, 10, 120, 30), &host, 77));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    void Fill(int n) {
        for (int i = 0; i < n; ++i) combo->GetList().addItem(QStringLiteral("Item %1").arg(i));
    }

    // The codes the owner heard, with the preview flag at each.
    struct Heard {
        int code;
        int preview;
        QString text;
    };
    std::vector<Heard> heard;
    void Listen() {
        QObject::connect(combo, &CSkinCombo::comboNotify, combo, [this](int id, int code) {
            EXPECT_EQ(id, 77);
            heard.push_back({code, combo->m_bPreview, combo->GetText()});
        });
    }

    QWidget host;
    CSkinCombo* combo = nullptr;
};

TEST_F(SkinComboTest, PartsFollowTheSizeUnlessItIsTooSmall) {
    EXPECT_EQ(combo->GetEditPart().geometry(), QRect(1, 4, 99, 21));
    EXPECT_EQ(combo->GetButton().size(), QSize(0, 0));
    EXPECT_EQ(combo->GetButton().GetCtrlId(), CSkinCombo::kButtonId);
    EXPECT_EQ(combo->m_nWidth, 120);
    EXPECT_EQ(combo->m_nEditRight, 100);
    // The edit fills its part but for the border and 2 pixels at the top.
    const QLineEdit* edit = combo->GetEditPart().GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(0, 2, 99, 19));
    combo->resize(9, 40);
    EXPECT_EQ(combo->GetEditPart().geometry(), QRect(1, 4, 99, 21));
    EXPECT_EQ(combo->m_nWidth, 120);
    combo->resize(200, 9);
    EXPECT_EQ(combo->m_nWidth, 120);
    combo->resize(200, 40);
    EXPECT_EQ(combo->GetEditPart().geometry(), QRect(1, 4, 179, 31));
}

// A name wider than the box shows from its start: the first letters are drawn, the end is cut.
TEST_F(SkinComboTest, ANameWiderThanTheBoxShowsItsStart) {
    const QString name = QStringLiteral("Wide family name that runs past the box");
    combo->SetEditText(name);
    const QLineEdit* edit = combo->GetEditPart().GetEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(name), edit->width());
    EXPECT_EQ(edit->text(), name);
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(combo->GetText(), name);
}

TEST_F(SkinComboTest, OpeningSelectsTheCurrentTextAndPlacesTheListBelow) {
    Fill(20);
    combo->GetList().setCurrentRow(5);
    combo->SetEditText(QStringLiteral("Item 12"));
    combo->ToggleList();
    CListBoxDlg& popup = combo->GetPopup();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(combo->m_nOpen, 2);
    EXPECT_EQ(combo->GetList().currentRow(), 12);
    const QPoint edit = combo->GetEditPart().mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(popup.geometry(), QRect(edit.x(), edit.y() + 21 + 1, 120, 154));
    combo->ToggleList();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(combo->m_nOpen, 0);

    // No equal item (letter case counts): the selection stays.
    combo->SetEditText(QStringLiteral("item 3"));
    combo->ToggleList();
    EXPECT_EQ(combo->GetList().currentRow(), 12);
    combo->ToggleList();

    // Font-name lists are 50 pixels wider; the property panes' one pixel further left.
    combo->SetType(1);
    combo->ToggleList();
    EXPECT_EQ(popup.geometry(), QRect(edit.x(), edit.y() + 22, 170, 154));
    combo->ToggleList();
    combo->SetType(3);
    combo->ToggleList();
    EXPECT_EQ(popup.geometry(), QRect(edit.x() - 1, edit.y() + 22, 120, 154));
    combo->ToggleList();
}

TEST_F(SkinComboTest, RestingOnAnItemPreviewsItAndAClickChoosesIt) {
    combo->SetType(1);
    Listen();
    Fill(10);
    combo->ToggleList();
    CComboBoxList& list = combo->GetList();
    const QRect row3 = list.visualItemRect(list.item(3));
    kavel_app_test::SendMouse(list.viewport(), QEvent::MouseMove, row3.center());
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_TRUE(list.IsPreviewPending());
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 3000));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, CBN_SELCHANGE);
    EXPECT_EQ(heard[0].preview, 1);
    EXPECT_EQ(heard[0].text, QStringLiteral("Item 3"));
    EXPECT_TRUE(combo->GetPopup().isVisible());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row3.center());
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].code, CBN_SELCHANGE);
    EXPECT_EQ(heard[1].preview, 0);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Item 3"));
    EXPECT_FALSE(combo->GetPopup().isVisible());
    EXPECT_EQ(combo->m_nOpen, 0);

    // Plain lists select under the pointer without a preview.
    for (int kind : {5, 6}) {
        combo->SetType(kind);
        combo->ToggleList();
        const QRect row6 = list.visualItemRect(list.item(6 + kind - 5));
        kavel_app_test::SendMouse(list.viewport(), QEvent::MouseMove, row6.center());
        EXPECT_EQ(list.currentRow(), 6 + kind - 5);
        EXPECT_FALSE(list.IsPreviewPending());
        combo->ToggleList();
    }
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SkinComboTest, ASizeBoxTakesTypedSizesFrom8To64) {
    auto* sizeBox = new CSkinCombo;
    ASSERT_TRUE(sizeBox->Create(ES_NUMBER, QRect(10, 60, 72, 32), &host, 78));
    sizeBox->SetType(2);
    sizeBox->SetEditText(QStringLiteral("12"));
    std::vector<int> codes;
    QObject::connect(sizeBox, &CSkinCombo::comboNotify, sizeBox,
                     [&codes](int, int code) { codes.push_back(code); });
    QLineEdit* edit = sizeBox->GetEditPart().GetEdit();
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const struct {
        const char* typed;
        const char* shown;
        bool notified;
    } cases[] = {
        {"72", "12", true},
        {"14", "14", true},
        {"12", "12", false},  // the current text: nothing
        {"", "12", true},
        {"-5", "12", true},
        {"9e99", "9e99", true},  // read as 9
        {"99999999999999999999", "12", true},
        {"-99999999999999999999", "12", true},
        {"8", "8", true},
        {"64", "64", true},
        {"65", "12", true},
        {"7", "12", true},
        {" 30", " 30", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        codes.clear();
        edit->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(codes, c.notified ? std::vector<int>{CBN_EDITCHANGE} : std::vector<int>{});
        EXPECT_EQ(sizeBox->GetText(), QStringLiteral("12"));  // typing never changes it
    }
    // Focusing the size box's edit does not open its list; leaving it commits.
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(sizeBox->GetPopup().isVisible());
    codes.clear();
    edit->setText(QStringLiteral("99"));
    combo->GetEditPart().GetEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(codes, std::vector<int>{CBN_EDITCHANGE});
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    combo->GetPopup().hide();
    delete sizeBox;
}

TEST_F(SkinComboTest, ListKeysFollowTheTable) {
    Fill(20);
    CComboBoxList& list = combo->GetList();
    const struct {
        int from;
        int key;
        int to;
    } cases[] = {
        {18, Qt::Key_PageDown, 19}, {3, Qt::Key_PageUp, 0},    {10, Qt::Key_PageUp, 2},
        {0, Qt::Key_PageUp, 0},     {5, Qt::Key_PageDown, 13}, {19, Qt::Key_PageDown, 19},
        {4, Qt::Key_End, 19},       {4, Qt::Key_Home, 0},      {4, Qt::Key_Up, 3},
        {0, Qt::Key_Up, 0},         {4, Qt::Key_Down, 5},      {19, Qt::Key_Down, 19},
        {7, Qt::Key_A, 7},
    };
    combo->ToggleList();
    for (const auto& c : cases) {
        list.setCurrentRow(c.from, QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(&list, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(list.currentRow(), c.to) << c.from << " " << c.key;
    }
    EXPECT_TRUE(combo->GetPopup().isVisible());
    // Return chooses the item the keys selected.
    Listen();
    list.setCurrentRow(9, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].preview, 0);
    EXPECT_EQ(combo->GetText(), QStringLiteral("Item 9"));
    EXPECT_FALSE(combo->GetPopup().isVisible());
    // An empty list takes the keys without selecting anything.
    list.clear();
    combo->ToggleList();
    for (int key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Down})
        QTest::keyClick(&list, static_cast<Qt::Key>(key));
    EXPECT_EQ(list.currentRow(), -1);
    combo->ToggleList();
}

TEST_F(SkinComboTest, AClickElsewhereClosesTheListAndTheFaceReturnsToNormal) {
    combo->SetImages(1834, 1835, 1833, 1849);
    Fill(5);
    const QRgb normal = Painted(combo).pixel(110, 2);
    combo->ToggleList();
    ASSERT_TRUE(combo->GetPopup().isVisible());
    EXPECT_EQ(Painted(combo).pixel(110, 2), 0xFFD1E6F9u);  // the open picture
    // A press outside the list, which the popup receives while it is open.
    const QPoint outside = combo->GetPopup().mapFromGlobal(host.mapToGlobal(QPoint(300, 250)));
    QTest::mouseClick(&combo->GetPopup(), Qt::LeftButton, {}, outside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->GetPopup().isVisible(); }, 2000));
    EXPECT_EQ(combo->m_nOpen, 0);
    EXPECT_EQ(Painted(combo).pixel(110, 2), normal);
    EXPECT_EQ(normal, 0xFFE4F3FAu);
    // A disabled box shows its normal picture, never the disabled one.
    combo->setEnabled(false);
    EXPECT_EQ(Painted(combo).pixel(110, 2), 0xFFE4F3FAu);
}

TEST_F(SkinComboTest, WithoutPicturesOrOwnerNothingIsPaintedOrHeard) {
    EXPECT_EQ(qAlpha(Painted(combo).pixel(110, 2)), 0);
    combo->SetImages(4242424, 4242425, 0, 0);  // missing: the background still is
    combo->SetType(1);
    EXPECT_EQ(Painted(combo).pixel(110, 2), 0xFFFAFAFAu);
    CSkinCombo orphan;
    EXPECT_FALSE(orphan.Create(0, QRect(0, 0, 50, 20), nullptr, 1));
    EXPECT_EQ(orphan.NotifyParent(CBN_SELCHANGE), 0);
    // Choosing without a selection does nothing.
    Listen();
    combo->OnSelectFromList();
    combo->SelectIndex(3);
    EXPECT_TRUE(heard.empty());
}

TEST_F(SkinComboTest, TenThousandFontsAndUnknownFacesDrawInTheirOwnFace) {
    combo->SetType(1);
    CComboBoxList& list = combo->GetList();
    list.addItem(QStringLiteral("DejaVu Sans"));
    list.addItem(QStringLiteral("No Such Face At All"));
    list.addItem(QString(200, QChar(u'W')));
    for (int i = 0; i < 10000; ++i) list.addItem(QStringLiteral("Face %1").arg(i));
    combo->SetEditText(QStringLiteral("Face 9999"));
    combo->ToggleList();
    const QImage shown = combo->GetPopup().grab().toImage();
    EXPECT_EQ(list.currentRow(), 10002);
    EXPECT_FALSE(shown.isNull());
    list.scrollToTop();
    EXPECT_FALSE(combo->GetPopup().grab().toImage().isNull());
    combo->SelectIndex(1);
    EXPECT_EQ(combo->GetText(), QStringLiteral("No Such Face At All"));
    combo->SetEditFont(combo->GetText());
    combo->SetEditFont(QString());
}

}  // namespace

TEST_F(SkinComboTest, OnlyAClickIntoTheEditOpensTheList) {
    Fill(5);
    combo->SetType(1);  // a font name box: its edit opens the list
    QLineEdit* edit = combo->GetEditPart().GetEdit();
    ASSERT_NE(edit, nullptr);
    auto* other = new QLineEdit(&host);
    other->setGeometry(10, 100, 100, 24);
    other->show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Focus moved along the chain (Tab, Shift+Tab, or a focused control hidden) and focus given
    // by the program leave the list shut.
    for (Qt::FocusReason reason :
         {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason}) {
        other->setFocus(Qt::OtherFocusReason);
        edit->setFocus(reason);
        ASSERT_TRUE(edit->hasFocus()) << reason;
        EXPECT_FALSE(combo->GetPopup().isVisible()) << reason;
    }
    // A focused control that is hidden hands the focus on along the chain.
    other->setFocus(Qt::OtherFocusReason);
    other->hide();
    EXPECT_FALSE(combo->GetPopup().isVisible());
    // A click into the edit does.
    other->show();
    other->setFocus(Qt::OtherFocusReason);
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(combo->GetPopup().isVisible());
    combo->GetPopup().hide();
}
