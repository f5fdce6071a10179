/*
 * Exercises the text settings window: its font and size boxes, style and direction keys, colour
 * controls, sample preview and the picker it opens. TextRig sets up a font table with known names,
 * constructs and creates the window and normally attaches a fake canvas view that logs its calls.
 * Most tests then perform one action and compare the log, the canvas's text record and the
 * preview. Two ways of writing recur: a style key flips one bit of the canvas's record, while
 * SetTextSettingInfo writes the window's own font, size, colour, style and direction. The font
 * table is process-wide, so the order of setup and teardown matters throughout.
 */
#include "orvi/OrviSettingTextWnd.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "Setting/CSingleButtonBitmap.h"
#include "Setting/OrviColorPaletteView.h"
#include "Setting/OrviColorPickerWnd.h"
#include "SettingWindowsSupport.h"
#include "kavel_test/Golden.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/List.h"
#include "orvi/OrviFont.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextPreView.h"

namespace {

namespace fs = std::filesystem;
using Orvi::OrviSettingTextInfo;
using Orvi::OrviSettingTextWnd;
using TextCalls = std::vector<std::string>;

// This file has to exist on the machine, as copy_file throws when its source is missing. Its
// copies stand behind all the names, so fonts in these tests differ by name and not by shape.
const fs::path kTextWndSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Window coordinates inside the three style keys and the two direction keys. A change of layout
// has to be matched here, or the clicks land on empty space, which also writes the record and so
// fails less obviously.
const QPoint kBoldCentre(310, 210);
const QPoint kItalicCentre(360, 210);
const QPoint kUnderlineCentre(410, 210);
const QPoint kDirectionACentre(325, 250);
const QPoint kDirectionBCentre(395, 250);

// Font names with their files in a scratch SDK font folder, offered through the process-wide
// font table as a host offers its fonts; the table and the folders are put back afterwards.
class TextWndFonts {
public:
    explicit TextWndFonts(const std::vector<std::string>& names) {
        EXPECT_TRUE(m_names.Construct());
        EXPECT_TRUE(m_paths.Construct());
        const fs::path root = m_dir.path();
        // Ends any table built earlier in the process before the folders change, so that its names
        // cannot mix with the ones set up here.
        Orvi::OrviFont::close();
        Orvi::OrviFont::SetSdkFontFolder(root.c_str());
        // A folder that does not exist, so it contributes no fonts of its own.
        Orvi::OrviFont::SetApplicationFontFolder((root / "missing").c_str());
        // The folders' fonts alone, whatever the system has.
        Orvi::OrviFont::SetSystemFamilies(false);
        int n = 0;
        for (const std::string& name : names) {
            // Name and file are added in step, so index i of one list belongs to index i of the
            // other: the third name goes with font2.ttf.
            const fs::path file = root / ("font" + std::to_string(n++) + ".ttf");
            fs::copy_file(kTextWndSans, file);
            Add(m_names, name);
            Add(m_paths, file.string());
        }
    }
    // This body runs before the members are destroyed, so the table is closed while the font files
    // and the strings behind the lists still exist. Putting the defaults back keeps later tests in
    // the same process from seeing these folders.
    ~TextWndFonts() {
        Orvi::OrviFont::close();
        Orvi::OrviFont::SetSdkFontFolder(nullptr);
        Orvi::OrviFont::SetApplicationFontFolder(nullptr);
        Orvi::OrviFont::SetSystemFamilies(true);
    }
    Orvi::List* Names() { return &m_names; }
    Orvi::List* Paths() { return &m_paths; }

private:
    // The list takes a raw pointer, so m_owned keeps the string alive. Growth of the vector moves
    // the unique_ptrs but not the strings they point to, and the pointers already in the list stay
    // valid.
    void Add(Orvi::List& list, const std::string& text) {
        m_owned.push_back(kavel_test::Str(text));
        list.Add(m_owned.back().get());
    }

    kavel_test::TempDir m_dir;
    Orvi::List m_names;
    Orvi::List m_paths;
    std::vector<std::unique_ptr<Orvi::String>> m_owned;
};

std::vector<std::string> BoxTexts(const QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i).toStdString());
    return texts;
}

// Reads the process-wide table and not the window's box, so tests can tell a name that was never
// loaded from one that is merely not shown. A missing table gives an empty result.
std::vector<std::string> FontTableNames() {
    std::vector<std::string> names;
    if (Orvi::List* list = Orvi::OrviFont::getFontList())
        for (int i = 0; i < list->GetCount(); ++i)
            names.push_back(kavel_test::Utf8(static_cast<Orvi::String*>(list->Get(i))));
    return names;
}

// Colours are stored as int, and an alpha of 0x80 or more makes them negative. Unsigned values
// compare cleanly with constants such as 0xFFFF0000u, and a shift by 24 gives 0xFF instead of -1.
uint32_t U32(int v) {
    return static_cast<uint32_t>(v);
}

// Strongly red pixels of the image inside area.
int RedPixels(const QImage& image, const QRect& area) {
    int red = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence the
    // inclusive bounds. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
    return red;
}

// A constructed and created text window over a few fonts, with a fake canvas view whose text
// record is red, size 40, bold and italic; attached unless asked otherwise.
struct TextRig {
    // The fonts are a member initialised ahead of the window, so the table is ready when Construct
    // fills the font box. The default names are unsorted, of mixed case and include an '@' name,
    // which gives the box something to sort and to leave out.
    explicit TextRig(bool attach = true,
                     const std::vector<std::string>& names = {"zeta", "Alpha", "@Vertical", "beta"})
        : fonts(names) {
        constructed = window.Construct(0, fonts.Names(), fonts.Paths(), &parent, 1.0f);
        created = window.Create(&parent);
        // Filled before attaching, because attaching reads the size and colour into the sample.
        canvas.text.color = static_cast<int>(0xFFFF0000u);
        canvas.text.size = 40.0f;
        canvas.text.style = OrviSettingTextInfo::STYLE_BOLD | OrviSettingTextInfo::STYLE_ITALIC;
        if (attach) window.SetCanvasView(&canvas);
        // Drops the calls that attaching made but leaves the text record as it is, so a test's
        // list starts with its own actions.
        canvas.Clear();
    }
    // Destruction runs from the window upwards: the window can still unregister from the canvas,
    // and the font table closes after the window that uses it has gone.
    TextWndFonts fonts;
    engine_test::RecordingSettingView canvas;
    QWidget parent;
    OrviSettingTextWnd window;
    bool constructed = false;
    int created = 0;
};

TEST(OrviSettingTextWnd, IsAHiddenToolWindowWithSortedFontsAndSizes) {
    TextRig rig;
    ASSERT_TRUE(rig.constructed);
    EXPECT_EQ(rig.created, 1);
    OrviSettingTextWnd& w = rig.window;
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.size(), QSize(480, 565));
    ASSERT_NE(w.FontBox(), nullptr);
    // Sorted without regard to case; the '@' name is never shown.
    EXPECT_EQ(BoxTexts(w.FontBox()), (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    EXPECT_EQ(w.FontBox()->currentIndex(), 0);
    std::vector<std::string> sizes;
    for (int s = 10; s <= 29; ++s) sizes.push_back(std::to_string(s));
    EXPECT_EQ(BoxTexts(w.SizeBox()), sizes);
    EXPECT_EQ(w.SizeBox()->currentIndex(), 0);
    EXPECT_EQ(w.FontBox()->geometry().topLeft(), QPoint(30, 200));
    EXPECT_EQ(w.SizeBox()->geometry().topLeft(), QPoint(140, 200));
    // The two colour areas fill the window down to its lower edge: 270 + 113 = 383, and 383 + 182
    // = 565.
    EXPECT_EQ(w.Palette()->geometry(), QRect(0, 270, 480, 113));
    EXPECT_EQ(w.Gradation()->geometry(), QRect(0, 383, 480, 182));
    QWidget* close = w.childAt(QPoint(420, 40));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->geometry(), QRect(399, 15, 61, 45));
    EXPECT_FALSE(w.Construct(0, nullptr, nullptr, nullptr, 0.0f));
}

TEST(OrviSettingTextWnd, AddFontKeepsTheBoxSortedAndLeavesOutCopiesAndAtNames) {
    TextRig rig(true, {});
    QComboBox* box = rig.window.FontBox();
    ASSERT_EQ(box->count(), 0);
    // Ten names go in and seven stay: the two '@' names and the second Mincho are left out. Names
    // that differ only in case are both kept, in the order they arrived, so arial stands before
    // Arial and Mincho before mincho. The empty name is accepted and sorts first; null adds
    // nothing.
    for (const char* name :
         {"@First", "Mincho", "arial", "Courier", "mincho", "Mincho", "@x", "", "Arial", "b"})
        rig.window.AddFont(kavel_test::Str(name).get());
    rig.window.AddFont(nullptr);
    EXPECT_EQ(BoxTexts(box),
              (std::vector<std::string>{"", "arial", "Arial", "b", "Courier", "Mincho", "mincho"}));
}

TEST(OrviSettingTextWnd, AnAtNameIsNotShownAlsoWhenItWouldComeFirst) {
    {
        // The inner scope ends this rig before the next one starts. Both work on the same
        // process-wide table, and the first one's teardown would otherwise close the table under
        // the second.
        TextRig rig(false, {"@Gothic", "Gothic"});
        std::vector<std::string> table = FontTableNames();
        // Sorted here so that the check does not depend on the order in which the table holds its
        // names.
        std::sort(table.begin(), table.end());
        EXPECT_EQ(table, (std::vector<std::string>{"@Gothic", "Gothic"}));
        EXPECT_EQ(BoxTexts(rig.window.FontBox()), (std::vector<std::string>{"Gothic"}));
    }
    TextRig alone(false, {"@Gothic"});
    EXPECT_EQ(FontTableNames(), (std::vector<std::string>{"@Gothic"}));
    EXPECT_EQ(alone.window.FontBox()->count(), 0);
    // QComboBox reports -1 as the current index of an empty box, so code that uses the index must
    // allow for it.
    EXPECT_EQ(alone.window.FontBox()->currentIndex(), -1);
}

TEST(OrviSettingTextWnd, TenThousandFontNamesStaySortedAndUnique) {
    TextRig rig(true, {});
    std::mt19937 random(80);
    // The alphabet has 64 characters and a draw covers 0 to 61. The first character adds 2, so a
    // draw of 60 gives index 62, the '@', and 61 gives the blank; later characters add nothing and
    // stay among letters and digits. Some names therefore begin with '@' and none has one further
    // in.
    std::uniform_int_distribution<int> letter(0, 61);
    const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@ ";
    for (int i = 0; i < 10000; ++i) {
        std::string name;
        // Lengths run from 0 to 6, so one name in seven is empty and the short ones repeat often,
        // which puts the handling of copies to work.
        const int length = i % 7;
        for (int c = 0; c < length; ++c) name += alphabet[letter(random) + (c == 0 ? 2 : 0)];
        rig.window.AddFont(kavel_test::Str(name).get());
    }
    const QComboBox* box = rig.window.FontBox();
    // Makes sure enough names got in for the comparison of neighbours to mean something.
    ASSERT_GT(box->count(), 1000);
    for (int i = 1; i < box->count(); ++i) {
        // Zero is allowed because names that differ only in case count as equal in this order; the
        // next check still demands that neighbours are not identical.
        EXPECT_LE(QString::compare(box->itemText(i - 1), box->itemText(i), Qt::CaseInsensitive), 0);
        EXPECT_NE(box->itemText(i - 1), box->itemText(i));
        EXPECT_FALSE(box->itemText(i).startsWith('@'));
    }
}

TEST(OrviSettingTextWnd, AttachingTakesSizeAndColourAndRegistersTheSpoid) {
    // The second view outlives the window, which unregisters from it as it ends.
    engine_test::RecordingSettingView other;
    TextRig rig(false);
    rig.window.SetCanvasView(&rig.canvas);
    EXPECT_EQ(rig.canvas.calls,
              (TextCalls{"GetTextSettingInfo", "SetSpoidColorPickerChangedEventListener"}));
    EXPECT_EQ(rig.canvas.spoid, &rig.window);
    // The sample has both values although the window has not been shown, so attaching alone is
    // enough to load them.
    EXPECT_EQ(rig.window.Preview()->GetPreviewTextSize(), 40.0f);
    EXPECT_EQ(U32(rig.window.Preview()->GetPreviewTextColor()), 0xFFFF0000u);

    // A second view does not replace the first: the first is read and registered again.
    rig.canvas.Clear();
    rig.window.SetCanvasView(&other);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(rig.canvas.calls,
              (TextCalls{"GetTextSettingInfo", "SetSpoidColorPickerChangedEventListener"}));
    // Null detaches; then another view can be attached.
    rig.window.SetCanvasView(nullptr);
    EXPECT_EQ(rig.canvas.spoid, nullptr);
    rig.canvas.Clear();
    // Would read and write the record if a view were attached; after detaching it must not reach
    // the former one.
    rig.window.SetTextSettingInfo();
    EXPECT_TRUE(rig.canvas.calls.empty());
    rig.window.SetCanvasView(&other);
    EXPECT_EQ(other.spoid, &rig.window);
}

TEST(OrviSettingTextWnd, APressOnBoldTogglesOnlyItsBitAndWritesTheRecordOnce) {
    TextRig rig;
    rig.window.ShowWindow(1);
    rig.canvas.Clear();
    // The key acts on the press. The record goes from 3 (bold and italic) to 2, and it is read
    // before it is written, so the italic bit survives.
    setting_test::LeftPress(&rig.window, kBoldCentre);
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetTextSettingInfo", "SetTextSettingInfo"}));
    EXPECT_EQ(rig.canvas.text.style, OrviSettingTextInfo::STYLE_ITALIC);
    EXPECT_FALSE(rig.window.Preview()->GetPreviewBold());
    setting_test::LeftRelease(&rig.window, kBoldCentre);

    struct Case {
        QPoint at;
        int style;
    } const cases[] = {
        {kBoldCentre, 3},
        {kItalicCentre, 1},
        {kUnderlineCentre, 5},
        {kUnderlineCentre, 1},
        // Empty space writes the record back unchanged.
        {QPoint(200, 300 - 50), 1},
        {QPoint(5, 190), 1},
    };
    // The cases build on each other, starting from style 2: bold gives 3, italic takes 2 away and
    // leaves 1, underline adds 4 for 5 and then removes it again. One read and one write per click
    // also shows that the release adds no second write.
    for (const Case& c : cases) {
        rig.canvas.Clear();
        setting_test::LeftClick(&rig.window, c.at);
        EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetTextSettingInfo", "SetTextSettingInfo"}))
            << c.at.x() << "," << c.at.y();
        EXPECT_EQ(rig.canvas.text.style, c.style) << c.at.x() << "," << c.at.y();
    }
    EXPECT_TRUE(rig.window.Preview()->GetPreviewBold());
    EXPECT_FALSE(rig.window.Preview()->GetPreviewItalic());
    EXPECT_FALSE(rig.window.Preview()->GetPreviewUnderLine());
}

TEST(OrviSettingTextWnd, DirectionIsZeroUntilAKeySetsIt) {
    TextRig rig;
    // The window keeps a direction of its own and does not take over the record's. The 1 set here
    // is therefore replaced by 0 at the next write.
    rig.canvas.text.direction = 1;
    rig.window.SetTextSettingInfo();
    EXPECT_EQ(rig.canvas.text.direction, 0);
    setting_test::LeftClick(&rig.window, kDirectionBCentre);
    EXPECT_EQ(rig.canvas.text.direction, 1);
    EXPECT_EQ(rig.window.Preview()->GetPreviewDrection(), 1);
    // Repeated without a click to show that the chosen direction is kept by the window and not
    // just passed on once.
    rig.window.SetTextSettingInfo();
    EXPECT_EQ(rig.canvas.text.direction, 1);
    setting_test::LeftClick(&rig.window, kDirectionACentre);
    EXPECT_EQ(rig.canvas.text.direction, 0);
    rig.window.SetTextSettingInfo();
    EXPECT_EQ(rig.canvas.text.direction, 0);
}

TEST(OrviSettingTextWnd, TheBoxesApplyFontAndSize) {
    TextRig rig;
    QComboBox* fonts = rig.window.FontBox();
    fonts->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // raised by hand. Index 2 of Alpha, beta, zeta is the font expected below.
    emit fonts->activated(2);
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetTextSettingInfo", "SetTextSettingInfo"}));
    EXPECT_EQ(kavel_test::Utf8(rig.canvas.text.font), "zeta");
    // The size box's text; the colour is the sample's; the style the sample's (none yet).
    EXPECT_EQ(rig.canvas.text.size, 10.0f);
    EXPECT_EQ(U32(rig.canvas.text.color), 0xFFFF0000u);
    EXPECT_EQ(rig.canvas.text.style, 0);

    QComboBox* sizes = rig.window.SizeBox();
    sizes->setCurrentIndex(5);
    // The same change can arrive as a command with the box's id and code 1. Index 5 in a list that
    // starts at 10 is size 15.
    Orvi::OrviCommandEvent command(OrviSettingTextWnd::kSizeBoxId, 1);
    QCoreApplication::sendEvent(&rig.window, &command);
    EXPECT_EQ(rig.canvas.text.size, 15.0f);
    EXPECT_EQ(rig.window.Preview()->GetPreviewTextSize(), 15.0f);
    // A size box text that is no number reads 10.
    sizes->addItem("big");
    sizes->setCurrentIndex(sizes->count() - 1);
    emit sizes->activated(sizes->count() - 1);
    EXPECT_EQ(rig.canvas.text.size, 10.0f);
}

TEST(OrviSettingTextWnd, AnEmptyFontBoxLeavesTheRecordsFont) {
    TextRig rig(true, {});
    // With no entry in the font box there is no name to write, so the write has to leave the
    // existing one alone instead of emptying it.
    rig.canvas.text.font->Set("Kept");
    rig.window.SetTextSettingInfo();
    EXPECT_EQ(kavel_test::Utf8(rig.canvas.text.font), "Kept");
}

TEST(OrviSettingTextWnd, PaletteGradationAndSpoidColours) {
    TextRig rig;
    rig.window.ShowWindow(1);
    auto* palette = static_cast<Orvi::OrviColorPaletteView*>(rig.window.Palette());
    setting_test::LeftClick(palette->Swatch(3), QPoint(10, 10));
    // A swatch colour arrives with alpha 0xFE, while the gradation below gives 0xFF. The alpha
    // therefore differs with the source of the colour, and code comparing whole values has to
    // expect both.
    EXPECT_EQ(U32(rig.canvas.text.color) >> 24, 0xFEu);
    EXPECT_EQ(rig.canvas.CallsStartingWith("Set"), (TextCalls{"SetTextSettingInfo"}));

    rig.canvas.Clear();
    // A release alone picks a colour from the gradation; no press comes before it.
    setting_test::Mouse(rig.window.Gradation(), QEvent::MouseButtonRelease, QPoint(100, 50),
                        Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(U32(rig.canvas.text.color) >> 24, 0xFFu);
    EXPECT_EQ(rig.canvas.CallsStartingWith("Set"), (TextCalls{"SetTextSettingInfo"}));

    // The spoid's colour is the text's, opaque; the pen record is left alone.
    rig.canvas.Clear();
    ASSERT_EQ(rig.canvas.spoid, &rig.window);
    // Plays the canvas's part and reports a picked colour to the registered listener. The value
    // has alpha 0, which would make the text invisible if it were taken as it is.
    rig.canvas.spoid->OnColorChanged(0x00123456);
    EXPECT_EQ(U32(rig.canvas.text.color), 0xFF123456u);
    EXPECT_EQ(U32(rig.window.Preview()->GetPreviewTextColor()), 0xFF123456u);
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetTextSettingInfo", "SetTextSettingInfo"}));
}

TEST(OrviSettingTextWnd, TheSpoidKeyHidesTheWindowAndShowsThePicker) {
    TextRig rig;
    rig.window.ShowWindow(1);
    rig.canvas.Clear();
    auto* palette = static_cast<Orvi::OrviColorPaletteView*>(rig.window.Palette());
    // This swatch is the spoid key and picks no colour. It switches tools 2, 1 and 3 to action 5,
    // hides the window and shows the picker.
    setting_test::LeftClick(palette->Swatch(13), QPoint(10, 10));
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"SetToolTypeAction 2 5", "SetToolTypeAction 1 5",
                                           "SetToolTypeAction 3 5"}));
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_TRUE(rig.window.Picker()->isVisible());

    rig.canvas.Clear();
    // Closing the picker first asks for the action of tool 2. It is still 5 from the key, so all
    // three tools are set to 2.
    rig.window.Picker()->hide();
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetToolTypeAction 2", "SetToolTypeAction 2 2",
                                           "SetToolTypeAction 1 2", "SetToolTypeAction 3 2"}));
    // Showing the window hides the picker, which puts nothing back while tool 2 draws.
    rig.window.Picker()->show();
    rig.canvas.Clear();
    rig.window.ShowWindow(1);
    EXPECT_FALSE(rig.window.Picker()->isVisible());
    EXPECT_EQ(rig.canvas.calls, (TextCalls{"GetToolTypeAction 2"}));
}

TEST(OrviSettingTextWnd, WithoutAViewOnlyTheSampleChanges) {
    TextRig rig(false);
    rig.window.ShowWindow(1);
    // With no record to read, the toggles work on the sample alone: bold goes on, underline joins
    // it, and the second click on bold takes just that one off.
    setting_test::LeftClick(&rig.window, kBoldCentre);
    setting_test::LeftClick(&rig.window, kUnderlineCentre);
    EXPECT_TRUE(rig.window.Preview()->GetPreviewBold());
    EXPECT_TRUE(rig.window.Preview()->GetPreviewUnderLine());
    setting_test::LeftClick(&rig.window, kBoldCentre);
    EXPECT_FALSE(rig.window.Preview()->GetPreviewBold());
    auto* palette = static_cast<Orvi::OrviColorPaletteView*>(rig.window.Palette());
    setting_test::LeftClick(palette->Swatch(13), QPoint(10, 10));
    // The change from window to picker does not depend on a view; only the tool switching is left
    // out.
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_TRUE(rig.window.Picker()->isVisible());
    EXPECT_TRUE(rig.canvas.calls.empty());
}

TEST(OrviSettingTextWnd, MovesBesideTheAnchorAtEveryShowAndHides) {
    TextRig rig;
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().width(), 800);
    rig.window.SetShowPos(Orvi::Rect{700, 700, 760, 760});
    rig.window.ShowWindow(1);
    // Above the anchor with a gap of 10: 700 - 10 - 565 = 125.
    EXPECT_EQ(rig.window.pos(), QPoint(10, 125));
    // Moving the window does not last here: the anchor is kept after the first show and applied
    // again at the next one.
    rig.window.move(3, 4);
    rig.window.ShowWindow(0);
    rig.window.ShowWindow(1);
    EXPECT_EQ(rig.window.pos(), QPoint(10, 125));
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&rig.window, &deactivate);
    EXPECT_FALSE(rig.window.isVisible());
    rig.window.ShowWindow(1);
    Orvi::OrviCommandEvent close(OrviSettingTextWnd::kCloseId, 0);
    QCoreApplication::sendEvent(&rig.window, &close);
    EXPECT_FALSE(rig.window.isVisible());
}

TEST(OrviSettingTextWnd, OddRecordsAreHandledWithoutHarm) {
    std::string longName(10 * 1024, 'f');
    struct Case {
        int style;
        float size;
        bool nullFont;
        std::string font;
    } const cases[] = {
        {-1, NAN, false, "x"},
        {INT32_MIN, INFINITY, true, ""},
        {7, -INFINITY, false, longName},
        {0, 1e30f, false, ""},
    };
    for (const Case& c : cases) {
        TextRig rig(false);
        rig.canvas.text.style = c.style;
        rig.canvas.text.size = c.size;
        if (c.nullFont) {
            // The record's string is deleted before its pointer is cleared, as nothing else would
            // free it. This gives the window a record with no font string at all.
            delete rig.canvas.text.font;
            rig.canvas.text.font = nullptr;
        } else {
            rig.canvas.text.font->Set(c.font.c_str());
        }
        // Attached only now, because attaching is the step that reads the odd size. The sample
        // must end up with a finite one, whatever the record held.
        rig.window.SetCanvasView(&rig.canvas);
        EXPECT_TRUE(std::isfinite(rig.window.Preview()->GetPreviewTextSize()));
        rig.window.ShowWindow(1);
        setting_test::LeftClick(&rig.window, kBoldCentre);
        // The key flips the lowest bit and keeps the others, even those with no key of their own:
        // -1 becomes -2, 7 becomes 6 and 0 becomes 1.
        EXPECT_EQ(rig.canvas.text.style, c.style ^ 1);
        rig.window.SetTextSettingInfo();
        // A full write replaces the odd values by the boxes' first entries, size 10 and font
        // Alpha. This holds for the record without a font string too.
        EXPECT_EQ(rig.canvas.text.size, 10.0f);
        EXPECT_EQ(kavel_test::Utf8(rig.canvas.text.font), "Alpha");
        // The image is not compared; the drawing just has to get through these values.
        setting_test::Rendered(&rig.window);
    }
}

TEST(OrviSettingTextWnd, ADestroyedWindowLeavesTheFontTableAndOtherPreviewsWhole) {
    TextRig rig;
    const std::vector<std::string> before = FontTableNames();
    ASSERT_FALSE(before.empty());
    // A preview that belongs to no window but draws with a typeface from the shared table. It
    // stands for any user of the table that outlives a settings window.
    Orvi::OrviTextPreView other;
    ASSERT_TRUE(other.Construct());
    other.SetPosition(0, 0, 200, 60);
    other.SetPreviewTextSize(30);
    {
        OrviSettingTextWnd second;
        ASSERT_TRUE(second.Construct(0, rig.fonts.Names(), rig.fonts.Paths(), nullptr, 0.0f));
        second.Create(&rig.parent);
        // Both windows now share one canvas, which holds a single spoid listener, so the second
        // window takes the place of the first.
        second.SetCanvasView(&rig.canvas);
        Orvi::List* fonts = Orvi::OrviFont::getFontList();
        ASSERT_NE(fonts, nullptr);
        // Taken while the second window exists and drawn with after it has ended. If the window
        // closed the table as it ended, this typeface would be gone by then.
        other.SetPreviewTypeface(
            Orvi::OrviFont::getTypeFace(static_cast<Orvi::String*>(fonts->Get(0))));
        EXPECT_EQ(rig.canvas.spoid, &second);
    }
    // The view forgot the window; the table and a preview using it live on.
    EXPECT_EQ(rig.canvas.spoid, nullptr);
    EXPECT_EQ(FontTableNames(), before);
    QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    other.OnDraw(&painter);
    // Painting has to be finished before the pixels are read.
    painter.end();
    // No colour was set on this preview, so the count rests on the red a new preview starts with.
    EXPECT_GT(RedPixels(image, image.rect()), 50);
    // The first window's sample (red, size 40, its font from the table) still draws too.
    rig.window.ShowWindow(1);
    const QImage window = setting_test::Rendered(&rig.window);
    // The area covers rows 80 to 179, which hold the sample, and so keeps the red of the palette
    // and gradation out of the count.
    EXPECT_GT(RedPixels(window, QRect(0, 80, 480, 100)), 500);
}

TEST(OrviSettingTextWnd, AViewDetachedAndEndedIsNeverCalledAgain) {
    // Owned outside the rig so that it can be ended in the middle of the rig's life. The rig's own
    // canvas is never attached in this test.
    auto view = std::make_unique<engine_test::RecordingSettingView>();
    {
        TextRig rig(false);
        rig.window.SetCanvasView(view.get());
        EXPECT_EQ(view->spoid, &rig.window);
        rig.window.SetCanvasView(nullptr);
        EXPECT_EQ(view->spoid, nullptr);
        view->Clear();
        // The view ends before the window: presses, colours, the spoid key and the window's own
        // end reach nothing (AddressSanitizer would report a call).
        view.reset();
        rig.window.ShowWindow(1);
        setting_test::LeftClick(&rig.window, kBoldCentre);
        rig.window.ColorChanged(static_cast<int>(0xFE00FF00u), 3);
        rig.window.ColorChanged(0, 14);
        rig.window.OnFloatingColorPickerClosed();
        rig.window.SetTextSettingInfo();
        EXPECT_TRUE(rig.window.Preview()->GetPreviewBold());
        // Still the green from the first ColorChanged: the call for the spoid key carried 0 and
        // must not be taken as a colour.
        EXPECT_EQ(U32(rig.window.Preview()->GetPreviewTextColor()), 0xFE00FF00u);
    }
}

// Seeded input all over the window: every record it writes has a size of the size box and the
// style bits it can set; the pen record is never touched.
TEST(OrviSettingTextWnd, SeededInputWritesOnlyWhatTheWindowOffers) {
    TextRig rig;
    // All bits set and a size that is no number, so values left over from the start are easy to
    // tell from values the window wrote.
    rig.canvas.text.style = -1;
    rig.canvas.text.size = NAN;
    rig.window.ShowWindow(1);
    setting_test::SeededInput(rig.window, 83, 600);
    EXPECT_FALSE(rig.canvas.CallsStartingWith("SetTextSettingInfo").empty());
    EXPECT_TRUE(rig.canvas.CallsStartingWith("SetPenSettingInfo").empty());
    // Style keys flip single bits, so high bits of the initial -1 can remain after the input. This
    // write puts in the window's own values, and the ranges are checked on those.
    rig.window.SetTextSettingInfo();
    EXPECT_GE(rig.canvas.text.size, 10.0f);
    EXPECT_LE(rig.canvas.text.size, 29.0f);
    // 7 is bold 1, italic 2 and underline 4 together; no other bit may be set.
    EXPECT_EQ(rig.canvas.text.style & ~7, 0);
    EXPECT_TRUE(rig.canvas.text.direction == 0 || rig.canvas.text.direction == 1);
}

TEST(OrviSettingTextWnd, WithoutBodyNothingHappens) {
    QWidget parent;
    OrviSettingTextWnd window;
    Orvi::Error::SetError(0);
    EXPECT_EQ(window.Create(&parent), 1);
    EXPECT_EQ(Orvi::Error::GetError(), Orvi::Error::E_INVALID_STATE);
    engine_test::RecordingSettingView canvas;
    window.SetCanvasView(&canvas);
    // Each of these calls would normally touch the boxes, the sample or the view. None of the
    // parts exists before Construct, as the null FontBox and Preview below confirm, so each call
    // has to return without using them.
    window.SetTextSettingInfo();
    window.AddFont(kavel_test::Str("Font").get());
    window.ColorChanged(0x123456, 3);
    window.OnColorChanged(0x123456);
    EXPECT_EQ(window.ShowWindow(1), 0);
    EXPECT_EQ(window.FontBox(), nullptr);
    EXPECT_EQ(window.Preview(), nullptr);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST(OrviSettingTextWnd, BoldRedWindowMatchesItsPicture) {
    TextRig rig;
    // Cleared so that one click turns bold on and leaves it the only style; with the rig's bold
    // and italic the same click would turn bold off.
    rig.canvas.text.style = 0;
    rig.window.ShowWindow(1);
    setting_test::LeftClick(&rig.window, kBoldCentre);
    // Settles the state before the drawing is compared. The red comes from the rig's record, which
    // the window read when it was attached.
    ASSERT_EQ(rig.canvas.text.style, OrviSettingTextInfo::STYLE_BOLD);
    const QImage image = setting_test::Rendered(&rig.window);
    ASSERT_EQ(image.size(), QSize(480, 565));
    kavel_test::ExpectGolden(
        kavel_test::kGoldenDir, "libOrviengine_qt", "TextWindowBoldRed",
        kavel_test::PictureOf(image.constBits(), 480, 565, int(image.bytesPerLine())));
}

}  // namespace
