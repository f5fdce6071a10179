#include "NimbraAgent/NimbraAgent.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <system_error>

#include "DbManager/DbManager.h"
#include "LibraryContext/ProgramPaths.h"
#include "NimbraAgentImpl.h"

namespace ControlCore {

using namespace nimbra;

namespace nimbra {

bool rowOfKey(const std::string& key, FileRecord& row) {
    if (key.empty()) return false;
    DbCondition condition;
    condition.where(DbColumn::SyncName, "=", key);
    return DbManager::get(condition, row);
}

bool liveRow(const std::string& path, FileRecord& row) {
    DbCondition condition;
    DbManager::makeFileListCondition(6, path, condition);
    return DbManager::get(condition, row) && row.path == path;
}

std::string relativeToDataRoot(const std::string& path) {
    const std::string root = programPaths().dataRoot;
    return isBelow(path, root) ? path.substr(root.size() + 1) : std::string();
}

std::string runFolder(NimbraAgent::Impl& d) {
    if (!d.runFolder.empty()) return d.runFolder;
    const std::string cache = programPaths().cacheFolder;
    if (cache.empty() || d.lockFd < 0) return {};
    std::string pattern = cache + "/" + NimbraAgent::kRunFolderPrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        NIMBRA_LOG(0, "NimbraAgent - FAIL : the work folder cannot be made");
        return {};
    }
    d.runFolder = pattern;
    return d.runFolder;
}

void removeRunFolders(NimbraAgent::Impl& d, bool removeStale) {
    std::error_code error;
    if (!d.runFolder.empty()) std::filesystem::remove_all(d.runFolder, error);
    d.runFolder.clear();
    if (!removeStale) return;
    const std::string cache = programPaths().cacheFolder;
    if (cache.empty()) return;
    // Left by a run that died; the run lock is held, so none of them is in use.
    for (std::filesystem::directory_iterator it(cache, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(NimbraAgent::kRunFolderPrefix, 0) == 0 && it->is_directory(error) &&
            !it->is_symlink(error))
            std::filesystem::remove_all(it->path(), error);
    }
}

}  // namespace nimbra

NimbraAgent::NimbraAgent() : m_impl(new (std::nothrow) Impl) {}

NimbraAgent::~NimbraAgent() {
    closeHandle();
}

bool NimbraAgent::construct(AddIgnoreWatcherListListener* listener) {
    if (!m_impl) return false;
    m_impl->syncState = false;
    m_impl->stopSync = false;
    ignoreListener = listener;
    return true;
}

void NimbraAgent::setSettings(const NimbraAgentSettings& settings) {
    if (m_impl) m_impl->settings = settings;
}

void NimbraAgent::setAccount(std::string accessToken, std::string userId) {
    if (m_impl) m_impl->account.emplace(std::move(accessToken), std::move(userId));
}

void NimbraAgent::setOpenChangesQuery(OpenChangesQuery query) {
    if (m_impl) m_impl->openChanges = std::move(query);
}

void NimbraAgent::setOnSyncChangeListener(NimbraAgentListener::OnSyncChangeListener* listener) {
    if (m_impl) m_impl->listener = listener;
}

bool NimbraAgent::openHandle() {
    if (!m_impl || m_impl->lockFd >= 0) return false;
    const std::string cache = programPaths().cacheFolder;
    if (cache.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    const std::string lockPath = cache + "/" + kLockFile;
    const int fd =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        NIMBRA_LOG(0, "NimbraAgent::openHandle() - FAIL : the lock file cannot be opened");
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        NIMBRA_LOG(0, "NimbraAgent::openHandle() - FAIL : another sync runs");
        return false;
    }
    if (!cloud_sync_open_handle()) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        NIMBRA_LOG(0, "NimbraAgent::openHandle() - FAIL : cloud_sync_open_handle()");
        return false;
    }
    m_impl->lockFd = fd;
    m_impl->handleOpen = true;
    removeRunFolders(*m_impl, true);
    return true;
}

void NimbraAgent::closeHandle() {
    if (!m_impl) return;
    removeRunFolders(*m_impl, false);
    if (m_impl->handleOpen) cloud_sync_close_handle();
    m_impl->handleOpen = false;
    if (m_impl->lockFd >= 0) {
        ::flock(m_impl->lockFd, LOCK_UN);
        ::close(m_impl->lockFd);
        m_impl->lockFd = -1;
    }
}

bool NimbraAgent::initializeInfo(int* code) {
    if (!m_impl) return false;
    Impl& d = *m_impl;
    d.stopSync = false;

    std::string address, portText;
    DbManager::getNimbraProxy(address, portText);
    cloud_proxy_setting_info proxy;
    proxy.enabled = false;
    proxy.proxyType = 0;
    proxy.address = address;
    int port = 0;
    if (!portText.empty()) {
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size() || port < 0 ||
            port > 65535)
            port = 0;
    }
    proxy.port = port;

    std::string token, userId;
    if (d.account) {
        token = std::move(d.account->first);
        userId = std::move(d.account->second);
        d.account.reset();
    } else {
        DbManager::getNimbraAuth(token, userId);
    }
    d.userInfo.access_token = token;
    d.userInfo.uid = userId;
    d.userInfo.cid = d.settings.clientId;
    d.userInfo.ctid = d.settings.clientTypeId;
    d.userInfo.did = d.settings.deviceId;

    const int rc =
        cloud_sync_initialize(proxy, token, d.settings.connectTimeout, d.settings.requestTimeout);
    if (rc != 0) {
        writeCode(code, rc);
        NIMBRA_LOG(0, "NimbraAgent::initializeInfo() - FAIL : rCode = %d", rc);
        return false;
    }
    return true;
}

bool NimbraAgent::setStopSync(bool stop) {
    if (!m_impl) return false;
    m_impl->stopSync = stop;
    return true;
}

bool NimbraAgent::isStopSync() const {
    return m_impl && m_impl->stopSync.load();
}

void NimbraAgent::setSyncState(bool running) {
    if (m_impl) m_impl->syncState = running;
}

bool NimbraAgent::getSyncState() const {
    return m_impl && m_impl->syncState.load();
}

namespace {
const std::vector<std::string> kNoEntries;
}  // namespace

const std::vector<std::string>& NimbraAgent::uploadList() const {
    return m_impl ? m_impl->uploadList : kNoEntries;
}
const std::vector<std::string>& NimbraAgent::downloadList() const {
    return m_impl ? m_impl->downloadList : kNoEntries;
}
const std::vector<std::string>& NimbraAgent::toDeleteList() const {
    return m_impl ? m_impl->toDeleteList : kNoEntries;
}
const std::vector<std::string>& NimbraAgent::deletedList() const {
    return m_impl ? m_impl->deletedList : kNoEntries;
}
const std::vector<std::string>& NimbraAgent::changedList() const {
    return m_impl ? m_impl->changedList : kNoEntries;
}
std::vector<std::string>* NimbraAgent::metaPathList() {
    return m_impl ? &m_impl->metaPathList : nullptr;
}
std::vector<std::string>* NimbraAgent::metaChecksumList() {
    return m_impl ? &m_impl->metaChecksumList : nullptr;
}
int NimbraAgent::progressTotal() const {
    return m_impl ? m_impl->progressTotal : 0;
}
const std::vector<std::string>& NimbraAgent::skipPathList() const {
    return m_impl ? m_impl->skipPathList : kNoEntries;
}
int NimbraAgent::progressDone() const {
    return m_impl ? m_impl->progressDone : 0;
}

}  // namespace ControlCore
