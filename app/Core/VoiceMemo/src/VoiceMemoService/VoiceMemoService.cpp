/*
 * Passes calls on to one VoiceMemoControl, held in m_control, and gives a neutral answer while
 * there is none. construct makes the control and hands it the player; destruct or the destructor
 * drops it. The other methods share one shape: test m_control, log the operation and return a
 * fallback if it is empty, otherwise forward the arguments and hand back the result. Calls before
 * construct or after destruct are therefore harmless here, but the caller sees only the fallback
 * and the log line.
 */
#include "VoiceMemoService/VoiceMemoService.h"

#include <new>

#include "orvi/Log.h"

namespace ControlCore {

namespace {

constexpr const char* kServiceLog = "[CORE] VoiceMemoService::";

// Returns void so that callers can log and leave in one statement. In "return NoControl(name), 0;"
// the comma runs the log first and then yields 0, and a void method may return the call itself.
void NoControl(const char* operation) {
    ORVI_LOG(0, kServiceLog, "%s()", operation);
}

}  // namespace

VoiceMemoService::VoiceMemoService() = default;

VoiceMemoService::~VoiceMemoService() {
    // destruct may have run already, in which case nothing is left to drop.
    if (m_control) destruct();
}

// Succeeds only while no control exists, so a second call without destruct between them returns
// false and leaves the first control as it was. The player is taken by value, so on a false return
// it is destroyed with the parameter and the caller does not get it back. True means that the
// control was allocated and its own construct was called.
bool VoiceMemoService::construct(void* parentWindow, VoiceMemoNoteAccess* note,
                                 std::unique_ptr<VoicePlayer> player) {
    if (m_control) {
        NoControl("construct");
        return false;
    }
    // The nothrow form gives null when memory runs out; a plain new would throw and the check
    // below would never see a failure.
    m_control.reset(new (std::nothrow) VoiceMemoControl);
    if (!m_control) {
        NoControl("construct");
        return false;
    }
    m_control->construct(parentWindow, note, std::move(player));
    return true;
}

// Deletes the control, if there is one. Afterwards the methods give their fallbacks again and
// construct can be called anew.
void VoiceMemoService::destruct() {
    m_control.reset();
}

int VoiceMemoService::setOnVoiceMemoListener(OnVoiceMemoListener* listener) {
    if (!m_control) return NoControl("setOnVoiceMemoListener"), 0;
    return m_control->setOnVoiceMemoListener(listener);
}

const VoiceData_FileInfo* VoiceMemoService::getCurrentVoice() {
    if (!m_control) return NoControl("getCurrentVoice"), nullptr;
    return m_control->getCurrentVoice();
}

int VoiceMemoService::getVoiceCount() {
    if (!m_control) return NoControl("getVoiceCount"), 0;
    return m_control->getVoiceCount();
}

// The index is not checked here; it reaches the control as given.
int VoiceMemoService::setVoice(int index) {
    if (!m_control) return NoControl("setVoice"), 0;
    return m_control->setVoice(index);
}

int VoiceMemoService::removeVoice() {
    if (!m_control) return NoControl("removeVoice"), 0;
    return m_control->removeVoice();
}

void VoiceMemoService::renameVoice(int index, const std::string& name) {
    if (!m_control) return NoControl("renameVoice");
    // Hands over a fresh copy, so the caller's string stays as it is whatever the control does
    // with its argument.
    m_control->renameVoice(index, std::string(name));
}

const VoiceMemoList* VoiceMemoService::getVoiceList() {
    if (!m_control) return NoControl("getVoiceList"), nullptr;
    return m_control->getVoiceList();
}

const VoiceData_TagInfo* VoiceMemoService::addVoiceTag(int time) {
    if (!m_control) return NoControl("addVoiceTag"), nullptr;
    return m_control->addVoiceTag(time);
}

// The pointer goes on unchecked, null included.
void VoiceMemoService::removeVoiceTag(const VoiceData_TagInfo* tag) {
    if (!m_control) return NoControl("removeVoiceTag");
    m_control->removeVoiceTag(tag);
}

const VoiceTagList* VoiceMemoService::getVoiceTagList() {
    if (!m_control) return NoControl("getVoiceTagList"), nullptr;
    return m_control->getVoiceTagList();
}

int VoiceMemoService::recordStart() {
    if (!m_control) return NoControl("recordStart"), 0;
    return m_control->recordStart();
}

int VoiceMemoService::recordStop() {
    if (!m_control) return NoControl("recordStop"), 0;
    return m_control->recordStop();
}

int VoiceMemoService::recordCancel() {
    if (!m_control) return NoControl("recordCancel"), 0;
    return m_control->recordCancel();
}

int VoiceMemoService::recordPause() {
    if (!m_control) return NoControl("recordPause"), 0;
    return m_control->recordPause();
}

int VoiceMemoService::recordResume() {
    if (!m_control) return NoControl("recordResume"), 0;
    return m_control->recordResume();
}

int VoiceMemoService::importGetFile(int what) {
    if (!m_control) return NoControl("importGetFile"), 0;
    return m_control->importGetFile(what);
}

int VoiceMemoService::setPlayStartPosition(int ms) {
    if (!m_control) return NoControl("setPlayStartPosition"), 0;
    return m_control->setPlayStartPosition(ms);
}

int VoiceMemoService::playStart() {
    if (!m_control) return NoControl("playStart"), 0;
    return m_control->playStart();
}

int VoiceMemoService::playStop() {
    if (!m_control) return NoControl("playStop"), 0;
    return m_control->playStop();
}

int VoiceMemoService::playPause() {
    if (!m_control) return NoControl("playPause"), 0;
    return m_control->playPause();
}

double VoiceMemoService::getPlayDuration() {
    if (!m_control) return NoControl("getPlayDuration"), 0.0;
    return m_control->getPlayDuration();
}

double VoiceMemoService::getCurrentPlayPosition() {
    if (!m_control) return NoControl("getCurrentPlayPosition"), 0.0;
    return m_control->getCurrentPlayPosition();
}

int64_t VoiceMemoService::getRecDuration() {
    if (!m_control) return NoControl("getRecDuration"), 0;
    return m_control->getRecDuration();
}

int VoiceMemoService::getState() {
    if (!m_control) return NoControl("getState"), 0;
    return m_control->getState();
}

// Unlike destruct, this keeps m_control, so later calls still reach the same control.
int VoiceMemoService::release() {
    if (!m_control) return NoControl("release"), 0;
    return m_control->release();
}

std::string VoiceMemoService::stringForTime(int64_t ms) {
    if (!m_control) return NoControl("stringForTime"), std::string();
    return m_control->stringForTime(ms);
}

int VoiceMemoService::getCurrentVoiceIndex() {
    if (!m_control) return NoControl("getCurrentVoiceIndex"), 0;
    return m_control->getCurrentVoiceIndex();
}

void VoiceMemoService::removeVoiceTagFromDoc(const std::string& memoPath) {
    if (!m_control) return NoControl("removeVoiceTagFromDoc");
    m_control->removeVoiceTagFromDoc(memoPath);
}

int VoiceMemoService::getVoiceTagCountInCurPage() {
    // The fallback is -1 and not 0, because 0 is also the count for a page without tags.
    if (!m_control) return NoControl("getVoiceTagCountInCurPage"), -1;
    return m_control->getVoiceTagCountInCurPage();
}

int VoiceMemoService::setCurrentPlayPosition(int seconds) {
    if (!m_control) return NoControl("setCurrentPlayPosition"), 0;
    return m_control->setCurrentPlayPosition(seconds);
}

// The caller owns the vector but not the tags: it holds plain pointers, and destroying it deletes
// none of them. Without a control the result is null, not an empty vector, so test it before use.
std::unique_ptr<std::vector<const VoiceData_TagInfo*>> VoiceMemoService::getCurrentVoiceTagList() {
    if (!m_control) return NoControl("getCurrentVoiceTagList"), nullptr;
    return m_control->getCurrentVoiceTagList();
}

std::string VoiceMemoService::getCurrentPlayPositionText() {
    if (!m_control) return NoControl("getCurrentPlayPosition"), std::string();
    return m_control->getCurrentPlayPositionString();
}

namespace {

// Turns the control's optional text into a value: null becomes an empty string, anything else is
// copied, so the result does not depend on the control's string living on.
std::string TextOf(const std::string* text) {
    return text ? *text : std::string();
}

}  // namespace

// An empty result has three possible causes: no control, a null answer from the control, or a text
// that is itself empty. The two methods below behave alike.
std::string VoiceMemoService::getVoiceTitleByIndex(int index) {
    if (!m_control) return NoControl("getVoiceTitleByIndex"), std::string();
    return TextOf(m_control->getVoiceTitleByIndex(index));
}

std::string VoiceMemoService::getVoiceInfoByIndex(int index) {
    if (!m_control) return NoControl("getVoiceInfoByIndex"), std::string();
    return TextOf(m_control->getVoiceInfoByIndex(index));
}

std::string VoiceMemoService::getVoiceDurationByIndex(int index) {
    if (!m_control) return NoControl("getVoiceDurationByIndex"), std::string();
    return TextOf(m_control->getVoiceDurationByIndex(index));
}

}  // namespace ControlCore
