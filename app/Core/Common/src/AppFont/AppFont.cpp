#include "AppFont/AppFont.h"

#include <memory>
#include <mutex>
#include <new>

#include "orvi/Fail.h"
#include "orvi/FontTable.h"
#include "orvi/OrviFont.h"

namespace {

std::unique_ptr<Orvi::FontTable> g_table;

// The use count of both tables; the lock keeps a note opened on a worker from racing the UI.
std::mutex g_usesMutex;
int g_uses = 0;

}  // namespace

void AppFont::construct(Orvi::List* names, Orvi::List* paths) {
    if (!g_table) {
        Orvi::LastErrorKeeper keep;  // the table reports nothing
        std::unique_ptr<Orvi::FontTable> table(new (std::nothrow) Orvi::FontTable);
        if (!table || !table->Construct()) return;
        g_table = std::move(table);
    }
    g_table->Build(names, paths);
}

Orvi::List* AppFont::getFontList() {
    return g_table ? g_table->getFontList() : nullptr;
}

Orvi::String* AppFont::getFontName(int index) {
    return g_table ? g_table->getFontName(index) : nullptr;
}

Orvi::String* AppFont::getFontName(Orvi::String* key) {
    return g_table ? g_table->getFontName(key) : nullptr;
}

Orvi::String* AppFont::getFontFileName(Orvi::String* name) {
    return g_table ? g_table->getFontFileName(name) : nullptr;
}

Orvi::FontFamily* AppFont::getTypeFace(Orvi::String* key) {
    return g_table ? g_table->getTypeFace(key) : nullptr;
}

void AppFont::close() {
    g_table.reset();
}

void acquireEngineFonts() {
    std::lock_guard<std::mutex> lock(g_usesMutex);
    if (g_uses == 0) {
        AppFont::construct();
        Orvi::OrviFont sdkFonts(nullptr, nullptr);  // builds the SDK's table; the object is empty
    }
    ++g_uses;
}

void releaseEngineFonts() {
    std::lock_guard<std::mutex> lock(g_usesMutex);
    // A release without an acquisition would make the count negative, and the next note would
    // open without fonts.
    if (g_uses == 0) return;
    if (--g_uses == 0) {
        AppFont::close();
        Orvi::OrviFont::close();
    }
}

int engineFontUses() {
    std::lock_guard<std::mutex> lock(g_usesMutex);
    return g_uses;
}
