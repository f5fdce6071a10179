/*
 * Normalizes the text once on construction, then cuts pieces off its front until nothing is left.
 */
#include "util/VStringTokenizer.h"

#include "util/VUtilString.h"

namespace Vectorix {

VStringTokenizer::VStringTokenizer(const VString& text, const VString& delimiter) {
    if (text.empty() || delimiter.empty()) return;
    delimiter_ = delimiter;
    // Reduce every run of delimiters to one.
    const VString twice = delimiter + delimiter;
    VString rest = text;
    // One pass only halves a run, so it repeats: four delimiters become two, then one. Afterwards
    // at most one is left at either end, and a single erase there is enough.
    while (VUtilString::contains(rest, twice))
        rest = VUtilString::replaceAll(rest, twice, delimiter);
    if (VUtilString::startsWith(rest, delimiter)) rest.erase(0, delimiter.size());
    if (VUtilString::endsWith(rest, delimiter)) rest.erase(rest.size() - delimiter.size());
    rest_ = std::move(rest);
}

VString VStringTokenizer::nextToken() {
    if (rest_.empty()) return VString();
    const size_t hit = rest_.find(delimiter_);
    if (hit == VString::npos) return std::exchange(rest_, VString());
    VString token = rest_.substr(0, hit);
    rest_.erase(0, hit + delimiter_.size());
    return token;
}

}  // namespace Vectorix
