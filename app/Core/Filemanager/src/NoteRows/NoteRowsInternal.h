#pragma once

// The row steps of NoteRows that the file operations run inside their own change.

#include <atomic>
#include <string>

#include "NoteRows/NoteRows.h"
#include "RowTransaction/RowTransaction.h"

struct NoteContent;

namespace NoteRows::detail {

// Reads the note through the database layer's note reader; false without a reader or when the
// note cannot be read.
bool readNote(const std::string& path, NoteContent& content);

// The path's folder part with its trailing "/", and its last component.
std::string folderOf(const std::string& path);
std::string lastComponentOf(const std::string& path);

// Writes the note's page and text rows as buildPageRows does, within the change; false when
// stopped (nothing written, its thumbnails removed).
bool buildPageRows(RowTransaction& change, const std::string& path, const std::atomic<bool>* cancel,
                   const std::atomic<bool>* running,
                   ControlCore::updatePageProgressListener* listener);
void copyPageRows(RowTransaction& change, const std::string& source, const std::string& target);
void copyTextRows(const std::string& source, const std::string& target);
bool copyTagRows(const std::string& source, const std::string& target);

}  // namespace NoteRows::detail
