/*
 * Pins down the NativeEventListener interface in two ways: the vtable position of its event
 * methods, and what an implementation receives when called through a base pointer.
 * RecordingListener turns each call into one line of text in a vector owned by the test, and its
 * destructor adds a last line. The second test makes the calls in slot order, deletes the listener
 * and compares the whole log, so the vector has to outlive the listener.
 */
#include "orvi/NativeEventListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VtableSlot.h"

namespace {

using Orvi::NativeEventListener;

// Compiled callers reach a virtual method by its index, so inserting or moving one breaks them
// without a compile error. A new method ahead of onZoom, for example, would push it from 3 to 4.
TEST(NativeEventListener, SlotOrder) {
    // Slot 0 also means that the virtual destructor is not declared ahead of the events, where it
    // would shift their indexes.
    EXPECT_EQ(VtableSlot(&NativeEventListener::onUpdateCanvas), 0);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onSelectObject), 1);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onHyperText), 2);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onZoom), 3);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onColorPickerChanged), 4);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onProgressChanged), 5);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onCompleted), 6);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onShowRemoverMessage), 7);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onPageDocCompleted), 8);
    EXPECT_EQ(VtableSlot(&NativeEventListener::onPageDocCanceled), 9);
}

// Records every event with its arguments, as the glue forwards them.
class RecordingListener : public NativeEventListener {
public:
    explicit RecordingListener(std::vector<std::string>* log) : m_log(log) {}
    ~RecordingListener() override { m_log->push_back("destroyed"); }
    void onUpdateCanvas(Orvi::RectF* rect, bool valid) override {
        // A null rect is logged as "all". Of a real one only the right edge is kept, so {0, 0, 64,
        // 32} with valid set gives "update 64 valid".
        m_log->push_back("update " + (rect ? std::to_string(int(rect->right)) : "all") +
                         (valid ? " valid" : ""));
    }
    bool onSelectObject(Orvi::ObjectList*, int toolType, int kind, float x, float y,
                        bool textEraser) override {
        m_log->push_back("select " + std::to_string(toolType) + " " + std::to_string(kind) + " " +
                         std::to_string(int(x)) + "," + std::to_string(int(y)) +
                         (textEraser ? " eraser" : ""));
        // The answer depends on kind so that the test can see both true and false come back
        // through the interface.
        return kind != 2;
    }
    void onHyperText(Orvi::String* text, int kind, int handle) override {
        // Only the presence of the text is logged, so a null pointer is never followed.
        m_log->push_back("hypertext " + std::string(text ? "text" : "none") + " " +
                         std::to_string(kind) + " " + std::to_string(handle));
    }
    void onZoom(float dx, float dy, float ratio) override {
        m_log->push_back("zoom " + std::to_string(int(dx)) + " " + std::to_string(int(dy)) + " " +
                         std::to_string(int(ratio * 10)));
    }
    void onColorPickerChanged(int x, int y, int color) override {
        m_log->push_back("color " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(color));
    }
    void onProgressChanged(int progress, int value) override {
        m_log->push_back("progress " + std::to_string(progress) + " " + std::to_string(value));
    }
    void onCompleted() override { m_log->push_back("completed"); }
    void onShowRemoverMessage() override { m_log->push_back("remover"); }
    void onPageDocCompleted(Orvi::PageDoc* page) override {
        m_log->push_back(std::string("page loaded") + (page ? "" : " null"));
    }
    void onPageDocCanceled(Orvi::PageDoc* page) override {
        m_log->push_back(std::string("page cancelled") + (page ? "" : " null"));
    }

private:
    // Borrowed, and used until the end of the destructor.
    std::vector<std::string>* m_log;
};

TEST(NativeEventListener, RecordingListenerReceivesEverySlotInOrder) {
    std::vector<std::string> log;
    // Held by the base type so that each call below goes through the vtable.
    NativeEventListener* listener = new RecordingListener(&log);
    Orvi::RectF area{0, 0, 64, 32};
    listener->onUpdateCanvas(&area, true);
    listener->onUpdateCanvas(nullptr, false);
    EXPECT_TRUE(listener->onSelectObject(nullptr, 2, 1, 10, 20, false));
    EXPECT_FALSE(listener->onSelectObject(nullptr, 1, 2, 3, 4, true));
    listener->onHyperText(nullptr, 3, 77);
    listener->onZoom(5, 6, 1.5f);
    // The colour is a signed int: -16777216 has the bits 0xFF000000, and the sign has to survive.
    listener->onColorPickerChanged(7, 8, -16777216);
    listener->onProgressChanged(50, 3);
    listener->onCompleted();
    listener->onShowRemoverMessage();
    listener->onPageDocCompleted(nullptr);
    listener->onPageDocCanceled(nullptr);
    // The canvas owns its listener: deleting it through the interface runs the glue's destructor.
    delete listener;
    const std::vector<std::string> expected = {"update 64 valid",
                                               "update all",
                                               "select 2 1 10,20",
                                               "select 1 2 3,4 eraser",
                                               "hypertext none 3 77",
                                               "zoom 5 6 15",
                                               "color 7 8 -16777216",
                                               "progress 50 3",
                                               "completed",
                                               "remover",
                                               "page loaded null",
                                               "page cancelled null",
                                               "destroyed"};
    // Comparing whole vectors catches a missing, repeated or misplaced event as well as a wrong
    // argument. "destroyed" is present only because the delete comes first.
    EXPECT_EQ(log, expected);
}

}  // namespace
