// The note's named values: thin wrappers over its bundle that check the body and the calling
// thread and mark the note changed.
#include "NoteDoc/NoteDocImpl.h"
#include "_Common/DocLog.h"
#include "orvi/Bundle.h"
#include "orvi/Error.h"

namespace Orvi {

using Doc::kFail;

namespace {

// A put or remove: body and thread checks, then the bundle's answer; success marks the note.
template <class Op>
bool Change(const std::unique_ptr<NoteDocImpl>& body, int line, Op change) {
    if (!body || !body->extraData) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(line);
    if (!change(*body->extraData)) return false;
    body->isChanged = true;
    return true;
}

}  // namespace

bool NoteDoc::SetExtraDataString(const String* key, const String* value) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.PutString(key, value); });
}

bool NoteDoc::SetExtraDataInt(const String* key, int value) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.PutInt(key, value); });
}

bool NoteDoc::SetExtraDataStringArray(const String* key, const String* array, int count) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.PutStringArray(key, array, count); });
}

bool NoteDoc::SetExtraDataByteArray(const String* key, const unsigned char* data, int count) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.PutByteArray(key, data, count); });
}

bool NoteDoc::RemoveExtraDataString(const String* key) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.RemoveString(key); });
}

bool NoteDoc::RemoveExtraDataInt(const String* key) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.RemoveInt(key); });
}

bool NoteDoc::RemoveExtraDataStringArray(const String* key) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.RemoveStringArray(key); });
}

bool NoteDoc::RemoveExtraDataByteArray(const String* key) {
    return Change(m_impl, __LINE__, [&](Bundle& b) { return b.RemoveByteArray(key); });
}

const String* NoteDoc::GetExtraDataString(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetString(key);
}

int NoteDoc::GetExtraDataInt(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(0, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetInt(key);
}

const String* NoteDoc::GetExtraDataStringArray(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetStringArray(key);
}

const unsigned char* NoteDoc::GetExtraDataByteArray(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetByteArray(key);
}

bool NoteDoc::HasExtraDataString(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return m_impl->extraData->HasExtraDataString(key);
}

bool NoteDoc::HasExtraDataInt(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return m_impl->extraData->HasExtraDataInt(key);
}

bool NoteDoc::HasExtraDataStringArray(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return m_impl->extraData->HasExtraDataStringArray(key);
}

bool NoteDoc::HasExtraDataByteArray(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL(kFail, E_INVALID_STATE);
    return m_impl->extraData->HasExtraDataByteArray(key);
}

int NoteDoc::GetExtraDataStringArrayCount(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(0, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetStringArrayCount(key);
}

int NoteDoc::GetExtraDataByteArrayCount(const String* key) const {
    if (!m_impl || !m_impl->extraData) return ORVI_FAIL_AS(0, kFail, E_INVALID_STATE);
    return m_impl->extraData->GetByteArrayCount(key);
}

}  // namespace Orvi
