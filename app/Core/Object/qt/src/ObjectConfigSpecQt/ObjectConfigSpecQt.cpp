/*
 * Converts the UTF-16 key texts to QString once, on the first call, and hands out references that
 * stay valid until the program ends.
 */
#include "ObjectConfigSpecQt/ObjectConfigSpecQt.h"

#include <array>

namespace ObjectConfigSpecQt {

const QString& text(ObjectConfigSpec::Key key) {
    static const std::array<QString, ObjectConfigSpec::KEY_COUNT> texts = [] {
        std::array<QString, ObjectConfigSpec::KEY_COUNT> made;
        for (int i = 0; i < ObjectConfigSpec::KEY_COUNT; ++i)
            made[i] =
                QString::fromUtf16(ObjectConfigSpec::text(static_cast<ObjectConfigSpec::Key>(i)));
        return made;
    }();
    static const QString none;
    const int index = static_cast<int>(key);
    // A key outside 0 to KEY_COUNT - 1 gets the empty string.
    return index >= 0 && index < ObjectConfigSpec::KEY_COUNT ? texts[index] : none;
}

}  // namespace ObjectConfigSpecQt
