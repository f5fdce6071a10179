#pragma once

// Writes the program's built-in files from its resources into the program folder: the folder
// tree, then each file of a write set that is missing or whose size differs from its resource.
// Contents are never read back, so a file of the resource's size stays as it is. A file is
// written beside its target and renamed over it, so a failure leaves the old file or none; a
// link at the target is replaced, never written through, and no folder link below the program
// folder is followed: nothing is written outside it. A read-only program folder gets one log
// line and no write; a file that cannot be written is collected as an error and the set goes on.

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CAssetWriter {
public:
    // One file of a write set: its path (absolute, below the program folder) and resource id.
    struct Entry {
        std::string path;
        int resourceId;
    };

    explicit CAssetWriter(std::string programFolder);
    ~CAssetWriter();
    CAssetWriter(const CAssetWriter&) = delete;
    CAssetWriter& operator=(const CAssetWriter&) = delete;

    // The folder tree of the built-in files, relative to the program folder.
    static const std::vector<std::string>& Folders();
    // The resource of a type ("Data", "png", "jpg", "html"; case does not matter) and id:
    // ":/kavel/PNG/<id>.png" for pictures, ":/kavel/<TYPE>/<id>" for the rest.
    static QString ResourcePath(const QString& type, int id);

    // Makes the program folder when it is missing, then each folder of the tree that is
    // missing. False (one log line) when the program folder cannot be written.
    bool CreateFolders();
    // Writes the set's files by the write rule; the number written.
    int WriteSet(const std::vector<Entry>& entries, const QString& type);

    // The size of each built-in resource, by type (in capitals) and id, sorted: taken when the
    // resources are made, so that a file already there costs one status query and no lookup.
    struct ResourceSize {
        const char* type;
        int id;
        long long size;
    };
    static const ResourceSize kResourceSizes[];
    static const int kResourceSizeCount;
    // The resource's size from that table; -1 for one it does not hold.
    static long long BuiltSize(const char* type, int id);

    // "<path>: <reason>" for each file that could not be written, in order.
    const QStringList& Errors() const { return m_errors; }
    // Whether the writers may write at all (the program folder exists and is writable).
    bool Writable() const { return m_writable; }

private:
    int FolderFd(const std::string& folder);
    bool WriteOne(const Entry& entry, const QString& type, const char* upperType);
    void Fail(const std::string& path, int error);

    std::string m_root;
    int m_rootFd = -1;
    bool m_checked = false;
    bool m_writable = false;
    std::map<std::string, int> m_folders;
    QStringList m_errors;
};
