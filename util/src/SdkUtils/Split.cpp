#include "orvi/Split.h"

extern "C" void Split(std::vector<std::string>& out, const std::string& text, char separator) {
    // No exception may leave a C entry point; a piece that cannot be stored ends the cut.
    try {
        std::string::size_type start = 0;
        for (;;) {
            const std::string::size_type end = text.find(separator, start);
            if (end == std::string::npos) {
                out.emplace_back(text, start);
                return;
            }
            out.emplace_back(text, start, end - start);
            start = end + 1;
        }
    } catch (...) {
    }
}
