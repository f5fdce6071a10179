/*
 * Cuts a text into tags and passes them to a handler in text order, and looks up the attributes
 * collected for a tag. The scan loop finds each "<" with the next ">" and gives that piece to the
 * tag reader, which extracts name and attributes and calls the handler before returning. A failed
 * start call travels back through the status argument and stops the loop; end calls cannot fail.
 */
#include "parser/XMLSaxParser.h"

#include <algorithm>

#include "util/VUtilString.h"

namespace Vectorix {

// Empty text can mean a missing attribute or an empty value; callers cannot tell the two apart.
VString XMLAttributes::getValue(std::string_view name) const {
    if (qNames_.size() != values_.size()) return VString();
    for (size_t i = 0; i < qNames_.size(); ++i) {
        if (VUtilString::equalsIgnoreCase(qNames_[i], name)) return values_[i];
    }
    return VString();
}

VStatus XMLSaxParser::parse(std::string_view text, XMLSaxHandler& handler) {
    if (text.size() > MAX_TEXT) return VStatus::failure("VML text too large");
    size_t pos = 0;
    size_t gt = std::string_view::npos;  // the first ">" behind the current "<"
    while (pos < text.size()) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) break;
        // The ">" found earlier is kept while it still lies behind the current "<". Without this,
        // many "<" skipped before one distant ">" would each search the same stretch again.
        if (gt == std::string_view::npos || gt <= lt) gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) break;  // no tag can be completed any more
        if (gt - lt + 1 > MAX_TAG) {
            pos = lt + 1;  // skip this "<" and look for the next
            continue;
        }
        VStatus status;
        readTag(text.substr(lt, gt - lt + 1), handler, status);
        if (!status) return status;
        pos = gt + 1;
    }
    return VStatus();
}

int XMLSaxParser::readTag(std::string_view tag, XMLSaxHandler& handler, VStatus& status) {
    status = VStatus();
    if (tag.size() < 2 || tag.front() != '<' || tag.back() != '>') return 1;
    if (tag[1] == '?') return 0;
    const bool end = tag[1] == '/';
    const size_t nameBegin = end ? 2 : 1;
    size_t nameEnd = tag.find_first_of(" >?", nameBegin);
    if (nameEnd == std::string_view::npos) nameEnd = tag.size();
    std::string_view name = tag.substr(nameBegin, nameEnd - nameBegin);
    const bool selfClosing = !end && tag.size() >= 3 && tag[tag.size() - 2] == '/';
    // In "<v:f/>" no space ends the name, so it is cut as "v:f/" and loses its slash here.
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);

    // Each "=" yields one attribute below, so counting them bounds the work before anything is
    // copied.
    if (std::count(tag.begin(), tag.end(), '=') > static_cast<std::ptrdiff_t>(MAX_ATTRIBUTES)) {
        return 1;
    }
    XMLAttributes attributes;
    if (!end) {
        for (size_t p = tag.find('='); p != std::string_view::npos; p = tag.find('=', p + 1)) {
            const size_t space = tag.rfind(' ', p);
            const size_t begin = space == std::string_view::npos ? 1 : space + 1;
            VString attrName(tag.substr(begin, p - begin));
            VString value;
            const size_t open = tag.find('"', p + 1);
            if (open != std::string_view::npos) {
                const size_t close = tag.find('"', open + 1);
                if (close != std::string_view::npos) value = tag.substr(open + 1, close - open - 1);
            }
            attributes.add(std::move(attrName), std::move(value));
        }
    }

    if (end) {
        handler.endElement(name);
        return 1;
    }
    status = handler.startElement(name, attributes);
    // The end follows only a successful start, so a failed element is not closed.
    if (status && selfClosing) handler.endElement(name);
    return 1;
}

}  // namespace Vectorix
