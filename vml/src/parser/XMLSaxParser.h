#pragma once

#include <string_view>

#include "parser/XMLAttributes.h"
#include "util/VString.h"

namespace Vectorix {

// Receives the tags of a text in order.
class XMLSaxHandler {
public:
    virtual ~XMLSaxHandler() = default;
    // A failure ends the scan.
    virtual VStatus startElement(std::string_view name, const XMLAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
};

// A small tag scanner, not a conforming XML reader: it cuts the text into "<...>" tags and
// reports start and end tags with their names and quoted attribute values as written. Text
// between tags, "<?...>" tags and anything it cannot read are passed over; the scan always moves
// on. A self-closing tag ("<v:f .../>") is a start and an end.
class XMLSaxParser {
public:
    static constexpr size_t MAX_TEXT = 1 << 20;    // longer texts are refused
    static constexpr size_t MAX_TAG = 64 << 10;    // longer tags are skipped
    static constexpr size_t MAX_ATTRIBUTES = 256;  // tags with more are skipped

    static VStatus parse(std::string_view text, XMLSaxHandler& handler);

    // One tag, "<" to ">" inclusive. Returns 0 for a "<?" tag, 1 otherwise (also for a tag it
    // skips); a failure of the handler is returned in status.
    static int readTag(std::string_view tag, XMLSaxHandler& handler, VStatus& status);
};

}  // namespace Vectorix
