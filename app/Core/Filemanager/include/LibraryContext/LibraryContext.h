#pragma once

// The state of the library core that a process shares: the program's places, the database file
// and the services the windows and the engine plug in (note reader, thumbnailer, secret store,
// the reader of a note's tag rows). The core's static operations reach it through current(); the
// process has its own, and a test may make one and install it for its time. Setting and reading
// are safe from any thread. Services are not owned; a null note reader stands for the library's
// own reader over the document library.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "LibraryContext/ProgramPaths.h"

class NoteReader;
class PageThumbnailer;
class SecretStore;
class TagRowSource;

class LibraryContext {
public:
    // The default places (taken from the environment when first asked for), the default
    // database file and no services.
    LibraryContext();
    LibraryContext(const LibraryContext&) = delete;
    LibraryContext& operator=(const LibraryContext&) = delete;

    // The context in use: the installed one, else the process's own.
    static LibraryContext& current();
    // Puts a context in use (null: the process's own again) and gives the one before. The
    // caller keeps it alive while it is installed.
    static LibraryContext* install(LibraryContext* context);

    // The program's places; ProgramPaths::defaults() until set.
    void setPaths(const ProgramPaths& paths);
    ProgramPaths paths() const;
    // The quick-memo folder alone (the library's conditions leave it out of some lists). Empty
    // until places or the folder are set: before that no folder is left out of a list, not
    // even the default quick-memo folder.
    void setScribletFolder(const std::string& folder);
    std::string scribletFolder() const;

    // The database file (empty: the database layer's default) and a number that changes with
    // every change of the file and differs between contexts, so that each thread's connection
    // knows when to follow.
    void setDatabasePath(const std::string& path);
    std::string databasePath() const;
    uint64_t databaseGeneration() const { return m_databaseGeneration.load(); }

    void setNoteReader(NoteReader* reader) { m_noteReader.store(reader); }
    NoteReader* noteReader() const { return m_noteReader.load(); }
    void setPageThumbnailer(PageThumbnailer* thumbnailer) { m_thumbnailer.store(thumbnailer); }
    PageThumbnailer* pageThumbnailer() const { return m_thumbnailer.load(); }
    void setSecretStore(SecretStore* store) { m_secretStore.store(store); }
    SecretStore* secretStore() const { return m_secretStore.load(); }
    void setTagRowSource(TagRowSource* source) { m_tagRowSource.store(source); }
    TagRowSource* tagRowSource() const { return m_tagRowSource.load(); }

private:
    // The process's own context, made with the library's services (LibraryCore).
    static LibraryContext& process();
    const ProgramPaths& pathsLocked() const;

    mutable std::mutex m_mutex;
    mutable ProgramPaths m_paths;
    mutable bool m_pathsSet = false;
    bool m_scribletSet = false;  // set by setPaths or setScribletFolder, not by the defaults
    std::string m_databasePath;
    std::atomic<uint64_t> m_databaseGeneration;
    std::atomic<NoteReader*> m_noteReader{nullptr};
    std::atomic<PageThumbnailer*> m_thumbnailer{nullptr};
    std::atomic<SecretStore*> m_secretStore{nullptr};
    std::atomic<TagRowSource*> m_tagRowSource{nullptr};
};
