/*
 * Pins the binary shape of the Pen interface and then uses a pen through it as a host would. The
 * first test fixes the vtable position of each method and the numbers of the attributes. The
 * second creates a small pen, CountingPen, behind an IPlugin pointer, calls it as a Pen and
 * deletes it as an IPlugin, with a counter showing that the derived destructor ran.
 */
#include "orvi/Pen.h"

#include <gtest/gtest.h>

#include "VtableSlot.h"
#include "orvi/Geometry.h"

namespace {

using Orvi::Pen;

// Separately built plug-ins reach these methods by vtable position, not by name. Inserting,
// removing or swapping a virtual method would send their calls to a different one, with no compile
// or link error.
TEST(Pen, SlotOrderIsThePluginInterface) {
    // Slots 0 and 1 are the destructor (IPlugin's first).
    EXPECT_EQ(VtableSlot(&Pen::Construct), 2);
    EXPECT_EQ(VtableSlot(&Pen::onLoad), 3);
    EXPECT_EQ(VtableSlot(&Pen::onUnload), 4);
    EXPECT_EQ(VtableSlot(&Pen::setProperty), 5);
    EXPECT_EQ(VtableSlot(&Pen::getProperty), 6);
    EXPECT_EQ(VtableSlot(&Pen::Draw), 7);
    EXPECT_EQ(VtableSlot(&Pen::RedrawPen), 8);
    EXPECT_EQ(VtableSlot(&Pen::SetBitmap), 9);
    EXPECT_EQ(VtableSlot(&Pen::GetBitmap), 10);
    EXPECT_EQ(VtableSlot(&Pen::SetBackgroundBitmap), 11);
    EXPECT_EQ(VtableSlot(&Pen::SetSize), 12);
    EXPECT_EQ(VtableSlot(&Pen::GetSize), 13);
    EXPECT_EQ(VtableSlot(&Pen::GetMinSettingValue), 14);
    EXPECT_EQ(VtableSlot(&Pen::GetMaxSettingValue), 15);
    EXPECT_EQ(VtableSlot(&Pen::SetColor), 16);
    EXPECT_EQ(VtableSlot(&Pen::GetColor), 17);
    EXPECT_EQ(VtableSlot(&Pen::SetCurveEnabled), 18);
    EXPECT_EQ(VtableSlot(&Pen::IsCurveEnabled), 19);
    EXPECT_EQ(VtableSlot(&Pen::GetStrokeRect), 20);
    EXPECT_EQ(VtableSlot(&Pen::SetAdvancedSetting), 21);
    EXPECT_EQ(VtableSlot(&Pen::GetAdvancedSetting), 22);
    EXPECT_EQ(VtableSlot(&Pen::GetPenAttribute), 23);
    // Attributes cross the interface as plain ints through GetPenAttribute, so renumbering them
    // would change the question a built plug-in is asked.
    EXPECT_EQ(Pen::PEN_ATTRIBUTE_THICKNESS, 0);
    EXPECT_EQ(Pen::PEN_ATTRIBUTE_ALPHA, 1);
    EXPECT_EQ(Pen::PEN_ATTRIBUTE_COLOR, 2);
    EXPECT_EQ(Pen::PEN_ATTRIBUTE_CURVE, 3);
    EXPECT_EQ(Pen::PEN_ATTRIBUTE_ADVANCED_SETTING, 4);
}

// A pen as a plug-in makes one: deleting it through the interface runs its own destructor.
class CountingPen : public Pen {
public:
    // The counter belongs to the caller and must outlive the pen, because the destructor writes
    // through this pointer.
    explicit CountingPen(int* destroyed) : m_destroyed(destroyed) {}
    ~CountingPen() override { ++*m_destroyed; }
    bool Construct() override { return true; }
    void onLoad(void*) override {}
    void onUnload() override {}
    bool setProperty(void*) override { return false; }
    bool getProperty(void*) override { return false; }
    // Marks just the sample's own point as dirty: an event at (3, 4) gives left = right = 3 and
    // top = bottom = 4. Both pointers must be valid, as neither is checked.
    bool Draw(Orvi::PenEvent* e, Orvi::RectF* dirty) override {
        dirty->left = dirty->right = e->getX();
        dirty->top = dirty->bottom = e->getY();
        return true;
    }
    bool RedrawPen(Orvi::PenEvent* e, Orvi::RectF* dirty) override { return Draw(e, dirty); }
    // Only the pointer is kept; the pen never frees the bitmap.
    bool SetBitmap(Orvi::Bitmap* b) override {
        m_bitmap = b;
        return true;
    }
    Orvi::Bitmap* GetBitmap() override { return m_bitmap; }
    bool SetBackgroundBitmap(Orvi::Bitmap*) override { return true; }
    bool SetSize(float s) override {
        m_size = s;
        return true;
    }
    float GetSize() override { return m_size; }
    float GetMinSettingValue() override { return 1; }
    float GetMaxSettingValue() override { return 50; }
    bool SetColor(int c) override {
        m_color = c;
        return true;
    }
    int GetColor() override { return m_color; }
    bool SetCurveEnabled(bool) override { return true; }
    bool IsCurveEnabled() override { return false; }
    Orvi::RectF GetStrokeRect(Orvi::PointF*, float*, int*, int, float, bool,
                              Orvi::String&) override {
        return {};
    }
    bool SetAdvancedSetting(Orvi::String&) override { return false; }
    const Orvi::String* GetAdvancedSetting() override { return nullptr; }
    // Answers true for size and colour and false for any other number, unknown ones included.
    bool GetPenAttribute(int attribute) override {
        return attribute == PEN_ATTRIBUTE_SIZE || attribute == PEN_ATTRIBUTE_COLOR;
    }

private:
    int* m_destroyed;
    Orvi::Bitmap* m_bitmap = nullptr;
    float m_size = 0;
    int m_color = 0;
};

TEST(Pen, CalledThroughTheInterface) {
    int destroyed = 0;
    Orvi::IPlugin* plugin = new CountingPen(&destroyed);
    // static_cast makes no run-time check; it holds here because the object really is a Pen.
    Pen* pen = static_cast<Pen*>(plugin);
    EXPECT_TRUE(pen->SetSize(4.5f));
    EXPECT_FLOAT_EQ(pen->GetSize(), 4.5f);
    EXPECT_TRUE(pen->GetPenAttribute(Pen::PEN_ATTRIBUTE_COLOR));
    EXPECT_FALSE(pen->GetPenAttribute(Pen::PEN_ATTRIBUTE_CURVE));
    Orvi::PenEvent e;
    ASSERT_TRUE(e.Construct(Orvi::PenEvent::ACTION_DOWN, 2, 0, 0, 3, 4, 3, 4, 1, 0, 0));
    Orvi::RectF dirty;
    EXPECT_TRUE(pen->Draw(&e, &dirty));
    EXPECT_FLOAT_EQ(dirty.left, 3);
    // Deleting through the base relies on IPlugin's virtual destructor to reach ~CountingPen. The
    // pen pointer dangles from here on, but the counter is a local of the test and can still be
    // read.
    delete plugin;
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
