#pragma once

// Searches the library for a keyword in folder names, note names, page tags and page texts,
// within the whole library, one folder, the Scriblet memos or the trash. It reads the rows of
// the scope from the library database and never opens a note. search() runs on a worker
// thread; stop() may be called from any other thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileRecord/FileRecord.h"

namespace ControlCore {

class searchProgressUpdateListener {
public:
    virtual ~searchProgressUpdateListener() = default;
    virtual void updateProgress(int percent) = 0;
};

class FileSearch {
public:
    class SearchResult {
    public:
        virtual ~SearchResult() = default;
        int32_t kind = 0;  // 0 folder name, 1 note name, 2 tag, 3 text
        std::string keyword;
        FileRecord record;
        std::string matchedText;     // the matching tag (kind 2)
        std::vector<int32_t> pages;  // pages of text hits
    };

    FileSearch();
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    bool construct();
    bool isConstructed() const { return m_settings != nullptr; }

    void setSearchFolder(const std::string& folder, bool favoritesOnly);
    void getSearchFolder(std::string& folder, bool& favoritesOnly) const;
    void setKeyword(const std::string& keyword);
    void getKeyword(std::string& keyword) const;
    void setSearchTargets(bool folderNames, bool noteNames, bool tags, bool text);
    void setSortOrder(int kind, bool descending);  // kind 0 date, 1 name
    void setProgressListener(searchProgressUpdateListener* listener);

    // Runs the search, appending results.
    void search();
    // Ends a running search at its next step; the results found so far stay.
    void stop();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    void clearResults();

    // Read after search() returns, never while it runs.
    // A view may keep results beyond the next search (they are shared): a later search adds
    // pages and tags to results of its note it finds again, never anything else.
    const std::vector<std::shared_ptr<SearchResult>>& results() const { return m_results; }
    // How many different note paths the results hold (as many as results when no note has two).
    size_t distinctPathCount() const { return m_firstByPath.size(); }

    // Lower-cases UTF-8 text with Unicode's simple case mapping ("Ä" becomes "ä").
    static std::string lowerCase(const std::string& text);
    // The same lowering over UTF-16 text, per code point, keeping the text's length: a
    // character whose lower case would take another number of units, and a lone surrogate, stay
    // as they are, so that a position in the result addresses the same character of the text.
    static std::u16string lowerCaseUtf16(std::u16string_view text);
    // The same into out, reusing its storage.
    static void lowerCaseUtf16Into(std::u16string_view text, std::u16string& out);

private:
    struct Settings {
        std::string keyword;
        std::string folder;
        bool searchFolderNames = true;
        bool searchNoteNames = true;
        bool searchTags = true;
        bool searchText = true;
        bool favoritesOnly = false;
        int32_t sortKind = 0;
        bool sortDescending = false;
        searchProgressUpdateListener* listener = nullptr;
    };

    bool stopping() const { return m_stopRequested.load(std::memory_order_acquire); }
    void addNameResult(int kind, const FileRecord& record);
    void addPageResult(int kind, const FileRecord& record, const std::string& tag,
                       int32_t pageIndex);

    std::unique_ptr<Settings> m_settings;
    std::vector<std::shared_ptr<SearchResult>> m_results;
    // The first result of a path, and of a path with a keyword, by their place in the list.
    std::unordered_map<std::string, size_t> m_firstByPath;
    std::unordered_map<std::string, size_t> m_firstByPathKeyword;
    std::atomic<bool> m_stopRequested{true};
    std::atomic<bool> m_running{false};
};

}  // namespace ControlCore
