#pragma once

// Where the program keeps secrets (the cloud access token): the desktop keychain in the
// program, memory in tests. Entries are named by the program's own fixed keys.

#include <map>
#include <mutex>
#include <string>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // True when the secret was stored.
    virtual bool write(const std::string& key, const std::string& secret) = 0;
    // True with the secret when the entry exists and could be read.
    virtual bool read(const std::string& key, std::string& secret) = 0;
    // True when the entry is gone (also when there was none).
    virtual bool remove(const std::string& key) = 0;
};

// A store that keeps its entries in memory; refuses everything while unavailable.
class MemorySecretStore : public SecretStore {
public:
    bool write(const std::string& key, const std::string& secret) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_available) return false;
        m_entries[key] = secret;
        return true;
    }
    bool read(const std::string& key, std::string& secret) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_entries.find(key);
        if (!m_available || found == m_entries.end()) return false;
        secret = found->second;
        return true;
    }
    bool remove(const std::string& key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_available) return false;
        m_entries.erase(key);
        return true;
    }
    void setAvailable(bool available) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_available = available;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_entries;
    bool m_available = true;
};
