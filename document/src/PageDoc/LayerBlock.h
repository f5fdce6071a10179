#pragma once

#include <cstddef>
#include <cstdint>

#include "ObjectContainer/ObjectContainerImpl.h"

namespace Orvi {

class LayerDocImpl;

// Where a layer block is read from: the page file or bytes in memory. Reads and skips never go
// past the end the source knows.
class LayerBlockSource {
public:
    virtual ~LayerBlockSource() = default;
    virtual bool Read(void* out, size_t size) = 0;
    virtual bool Skip(uint64_t size) = 0;
    virtual uint64_t Remaining() const = 0;
    virtual long Position() const = 0;
};

// A source over bytes in memory.
class LayerBlockBytes : public LayerBlockSource {
public:
    LayerBlockBytes(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}
    bool Read(void* out, size_t size) override;
    bool Skip(uint64_t size) override;
    uint64_t Remaining() const override { return m_size - m_pos; }
    long Position() const override { return static_cast<long>(m_pos); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

namespace Doc {

// Containers nest at most this deep in a layer block (a record of the layer at depth 0): the
// levels a container may hold, so what grouping builds is what the reader reads.
inline constexpr int kMaxContainerDepth = ObjectContainerImpl::kMaxLevels - 1;

// Reads one layer block into the layer (objects appended through it). Per-object problems that
// leave the reader in step drop the object; a block that is malformed or ends early fails with
// E_INVALID_DATA.
bool ReadLayerBlock(LayerDocImpl* body, LayerBlockSource& in, unsigned int formatVersion,
                    float scale, int rotationDelta, int width, int height);

}  // namespace Doc

}  // namespace Orvi
