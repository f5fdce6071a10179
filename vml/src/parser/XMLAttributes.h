#pragma once

#include <string_view>
#include <vector>

#include "util/VString.h"

namespace Vectorix {

// The attribute names and values of one start tag, in tag order; duplicates stay.
class XMLAttributes {
public:
    void add(VString name, VString value) {
        qNames_.push_back(std::move(name));
        values_.push_back(std::move(value));
    }
    size_t size() const { return qNames_.size(); }

    // The i-th name or value; empty when i is out of range.
    VString getQName(size_t i) const { return i < qNames_.size() ? qNames_[i] : VString(); }
    VString getValue(size_t i) const { return i < values_.size() ? values_[i] : VString(); }
    // The value of the first attribute whose name equals name ignoring case; empty when none.
    VString getValue(std::string_view name) const;

private:
    std::vector<VString> qNames_;
    std::vector<VString> values_;
};

}  // namespace Vectorix
