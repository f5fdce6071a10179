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
        std::lock_guard<std::mutex> lock(mutex_);
        if (!available_) return false;
        entries_[key] = secret;
        return true;
    }
    bool read(const std::string& key, std::string& secret) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = entries_.find(key);
        if (!available_ || found == entries_.end()) return false;
        secret = found->second;
        return true;
    }
    bool remove(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!available_) return false;
        entries_.erase(key);
        return true;
    }
    void setAvailable(bool available) {
        std::lock_guard<std::mutex> lock(mutex_);
        available_ = available;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> entries_;
    bool available_ = true;
};
