#pragma once

#include <memory>

#include "util/VString.h"
#include "vector/metadata/VMetaDataInfo.h"

namespace Vectorix {

// Turns the text of a VML shape definition (an HTML page with v:shapetype, v:shape, v:group and
// the predefined shapes) into its shape-level entries.
class VMLParser {
public:
    explicit VMLParser(VString text) : text_(std::move(text)) {}

    // Replaces the result by the entries of the text. A value that cannot be read, or a text
    // over the size limit, fails: the result is then empty.
    VStatus parse();

    const MetaDataInfoList* getResult() const { return result_.get(); }

private:
    VString text_;
    std::unique_ptr<MetaDataInfoList> result_;
};

}  // namespace Vectorix
