/*
 * Runs the SAX parser over the text with a handler that fills result_, and empties the result when
 * the parse fails, so that no half-read document is left.
 */
#include "parser/VMLParser.h"

#include "draw/VTrace.h"
#include "parser/VMLSaxParserHandler.h"
#include "parser/XMLSaxParser.h"

namespace Vectorix {

namespace {
constexpr const char* kModule = "parser/VMLParser";
}

VStatus VMLParser::parse() {
    result_ = std::make_unique<MetaDataInfoList>();
    VTrace::writePlain(kModule, __LINE__, "ParseStart");
    VStatus status;
    {
        // The inner block ends the handler before the entries may be cleared, as it keeps pointers
        // into them.
        VMLSaxParserHandler handler(*result_);
        status = XMLSaxParser::parse(text_, handler);
    }
    VTrace::writePlain(kModule, __LINE__, "ParseEnd");
    if (!status) result_->items.clear();
    return status;
}

}  // namespace Vectorix
