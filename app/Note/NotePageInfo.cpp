// The page payload's byte form, read through the bounds-checked reader: every length and count
// is checked against the bytes left before anything is allocated for it.

#include "Note/NotePageInfo.h"

#include <QMimeData>
#include <utility>

#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"

namespace {

// A string's length prefix: a byte below this is the length itself.
constexpr uint8_t kLongLength = 0xFF;
// After kLongLength, a 16-bit value: this one marks UTF-16 characters (the length follows
// again), this one a 32-bit length; below them it is the length.
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr uint16_t kLongerLength = 0xFFFF;
// After kLongerLength, a 32-bit value: this one announces a 64-bit length.
constexpr uint32_t kLongestLength = 0xFFFFFFFF;
// A count: a 16-bit value below this one, else this one and a 32-bit count (and past that a
// 64-bit one).
constexpr uint16_t kLongCount = 0xFFFF;
constexpr uint32_t kLongerCount = 0xFFFFFFFF;

void WriteString(Orvi::ByteWriter& w, const QString& s) {
    const auto n = static_cast<uint64_t>(s.size());
    w.u8(kLongLength);
    w.u16(kWideMarker);
    if (n < kLongLength) {
        w.u8(static_cast<uint8_t>(n));
    } else if (n < kWideMarker) {
        w.u8(kLongLength);
        w.u16(static_cast<uint16_t>(n));
    } else {
        w.u8(kLongLength);
        w.u16(kLongerLength);
        w.u32(static_cast<uint32_t>(n));
    }
    for (const QChar c : s) w.u16(c.unicode());
}

void WriteCount(Orvi::ByteWriter& w, uint32_t n) {
    if (n < kLongCount) {
        w.u16(static_cast<uint16_t>(n));
    } else {
        w.u16(kLongCount);
        w.u32(n);
    }
}

// The length prefix of a string; wide is set when the UTF-16 marker came first.
bool ReadLength(Orvi::ByteReader& r, uint64_t& length, bool& wide) {
    wide = false;
    uint8_t b = 0;
    if (!r.u8(b)) return false;
    if (b < kLongLength) {
        length = b;
        return true;
    }
    uint16_t w = 0;
    if (!r.u16(w)) return false;
    if (w == kWideMarker) {
        // The marker comes once; the length proper follows in the same form.
        wide = true;
        if (!r.u8(b)) return false;
        if (b < kLongLength) {
            length = b;
            return true;
        }
        if (!r.u16(w)) return false;
    }
    if (w < kLongerLength) {
        length = w;
        return true;
    }
    uint32_t d = 0;
    if (!r.u32(d)) return false;
    if (d < kLongestLength) {
        length = d;
        return true;
    }
    return r.u64(length);
}

bool ReadString(Orvi::ByteReader& r, QString& out) {
    uint64_t length = 0;
    bool wide = false;
    if (!ReadLength(r, length, wide)) return false;
    const uint64_t bytes = wide ? length * 2 : length;
    // Checked before the string is sized: a length never asks for more than is there.
    if (length > r.remaining() || bytes > r.remaining()) return false;
    const uint8_t* p = nullptr;
    if (!r.view(p, static_cast<size_t>(bytes))) return false;
    if (wide) {
        QString s(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (uint64_t i = 0; i < length; ++i)
            s[static_cast<qsizetype>(i)] =
                QChar(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
        out = std::move(s);
    } else {
        out = QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(length));
    }
    return true;
}

bool ReadCount(Orvi::ByteReader& r, uint64_t& count) {
    uint16_t w = 0;
    if (!r.u16(w)) return false;
    if (w < kLongCount) {
        count = w;
        return true;
    }
    uint32_t d = 0;
    if (!r.u32(d)) return false;
    if (d < kLongerCount) {
        count = d;
        return true;
    }
    return r.u64(count);
}

}  // namespace

CNotePageInfo::CNotePageInfo(QString notePath, int32_t kind, QStringList pageIds)
    : m_notePath(std::move(notePath)), m_kind(kind), m_pageIds(std::move(pageIds)) {}

std::vector<uint8_t> CNotePageInfo::Store() const {
    std::vector<uint8_t> out;
    Orvi::ByteWriter w(out);
    WriteString(w, m_notePath);
    w.i32(m_kind);
    WriteCount(w, static_cast<uint32_t>(m_pageIds.size()));
    for (const QString& id : m_pageIds) WriteString(w, id);
    return out;
}

QByteArray CNotePageInfo::StoreBytes() const {
    const std::vector<uint8_t> bytes = Store();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

bool CNotePageInfo::Load(std::span<const uint8_t> bytes) {
    Orvi::ByteReader r(bytes);
    QString path;
    int32_t kind = 0;
    uint64_t count = 0;
    if (!ReadString(r, path) || !r.i32(kind) || !ReadCount(r, count)) return false;
    // Every id takes at least its one-byte length: a count past the bytes left is malformed.
    if (count > r.remaining()) return false;
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(count));
    for (uint64_t i = 0; i < count; ++i) {
        QString id;
        if (!ReadString(r, id)) return false;
        ids.push_back(std::move(id));
    }
    m_notePath = std::move(path);
    m_kind = kind;
    m_pageIds = std::move(ids);
    return true;
}

bool CNotePageInfo::Load(const QByteArray& bytes) {
    return Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         static_cast<size_t>(bytes.size())));
}

QMimeData* CNotePageInfo::ToMimeData() const {
    auto* data = new QMimeData;
    data->setData(QLatin1String(kFormat), StoreBytes());
    return data;
}

bool CNotePageInfo::HasPageData(const QMimeData* data) {
    return data != nullptr && data->hasFormat(QLatin1String(kFormat));
}

bool CNotePageInfo::LoadFrom(const QMimeData* data) {
    if (!HasPageData(data)) return false;
    return Load(data->data(QLatin1String(kFormat)));
}

QString CNotePageInfo::GetNoteFileName() const {
    const qsizetype slash = m_notePath.lastIndexOf(u'/');
    return slash < 0 ? m_notePath : m_notePath.mid(slash + 1);
}

QString CNotePageInfo::GetPageIdAt(int index) const {
    if (index < 0 || index >= m_pageIds.size()) return QString();
    return m_pageIds.at(index);
}
