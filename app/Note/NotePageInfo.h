#pragma once

// The page payload that moves pages between windows and notes: the full path of the note the
// pages come from, the kind of transfer, and the page ids in the order the source listed them.
// It travels on the clipboard and in page drags as the format "Page Data", in the byte form of
// the note program's archives: length-prefixed strings (UTF-16LE when marked, else single bytes
// read as Latin-1), a 32-bit kind and a counted list of ids, little-endian.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <vector>

class QMimeData;

class CNotePageInfo {
public:
    // The payload's kinds.
    enum Kind : int32_t {
        kCopy = 1,  // copied on the clipboard
        kCut = 2,   // cut on the clipboard: the source pages go after the paste
        kDrag = 3,  // dragged thumbnails
    };
    // The clipboard and drag format that carries the byte form.
    static constexpr const char* kFormat = "Page Data";

    CNotePageInfo() = default;
    CNotePageInfo(QString notePath, int32_t kind, QStringList pageIds);

    // The byte form (always UTF-16 strings).
    std::vector<uint8_t> Store() const;
    QByteArray StoreBytes() const;
    // Reads a byte form, replacing all three fields; false, with the payload as it was, when the
    // bytes are truncated or malformed. Bytes after the last id are ignored.
    bool Load(std::span<const uint8_t> bytes);
    bool Load(const QByteArray& bytes);

    // A mime data object holding the byte form, owned by the caller; and the payload of a mime
    // data object (false without the format or with a byte form that does not read).
    QMimeData* ToMimeData() const;
    bool LoadFrom(const QMimeData* data);
    static bool HasPageData(const QMimeData* data);

    const QString& GetNotePath() const { return m_notePath; }
    // The part of the note path after its last "/" (the whole path when it holds none).
    QString GetNoteFileName() const;
    int32_t GetKind() const { return m_kind; }
    int GetPageCount() const { return static_cast<int>(m_pageIds.size()); }
    // The page id at the index; "" for an index outside the ids.
    QString GetPageIdAt(int index) const;
    const QStringList& GetPageIds() const { return m_pageIds; }

    bool operator==(const CNotePageInfo& other) const = default;

private:
    QString m_notePath;
    int32_t m_kind = 0;
    QStringList m_pageIds;
};
