#pragma once

namespace Orvi {

class ObjectBaseImpl;

// An object's changed flag. Setting it tells the layer that holds the object, through the
// object's attach record, that one of its objects may have changed: a layer asked whether
// anything changed walks its objects only then, so that a save of a note with many pages costs
// the pages that changed. The flag is told about its object's common body once; copying a flag
// copies its value only.
class ObjectChangeFlag {
public:
    explicit ObjectChangeFlag(const ObjectBaseImpl* base) : m_base(base) {}
    ObjectChangeFlag(const ObjectChangeFlag&) = delete;
    ObjectChangeFlag& operator=(const ObjectChangeFlag& other) { return *this = other.m_value; }
    ObjectChangeFlag& operator=(bool value) {
        // A flag already set has told its layer (or had no layer to tell, and attaching tells
        // the layer anew), and the layer forgets only once none of its objects is changed.
        if (value && !m_value) TellLayer();
        m_value = value;
        return *this;
    }
    operator bool() const { return m_value; }

private:
    void TellLayer() const;

    const ObjectBaseImpl* m_base;
    bool m_value = true;
};

}  // namespace Orvi
