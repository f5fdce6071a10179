#pragma once

// Where the program keeps small named texts of the user's (the stored tool settings): the
// per-user settings file in the program (CoreRegistry, the Qt side), memory in tests. Names and
// values are UTF-8.

#include <map>
#include <mutex>
#include <set>
#include <string>

class SettingStore {
public:
    virtual ~SettingStore() = default;
    // True with the value when a text value of the name exists and could be read; otherwise
    // false and value unchanged.
    virtual bool read(const std::string& name, std::string& value) = 0;
    // True when the value was written.
    virtual bool write(const std::string& name, const std::string& value) = 0;
};

// A store that keeps its values in memory. A name may hold a value that is not text (as a
// settings file may), which reads as unreadable; while unavailable every call fails.
class MemorySettingStore : public SettingStore {
public:
    bool read(const std::string& name, std::string& value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_values.find(name);
        if (!m_available || found == m_values.end() || m_notText.count(name)) return false;
        value = found->second;
        return true;
    }
    bool write(const std::string& name, const std::string& value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_available) return false;
        m_values[name] = value;
        m_notText.erase(name);
        ++m_writes;
        return true;
    }
    // Puts a value of another kind under the name.
    void putNotText(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[name];
        m_notText.insert(name);
    }
    void setAvailable(bool available) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_available = available;
    }
    // The value as stored, "" when there is none; and the number of writes so far.
    std::string stored(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_values.find(name);
        return found == m_values.end() ? std::string() : found->second;
    }
    bool has(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values.count(name) != 0;
    }
    int writes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_notText;
    bool m_available = true;
    int m_writes = 0;
};
