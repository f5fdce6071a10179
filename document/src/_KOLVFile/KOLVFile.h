#pragma once

#include <cstdint>

#include "_Common/DocLog.h"

namespace Orvi {

class File;
class String;

// Legacy animated-memo files (KOLV): host content followed by one EKT data block of L + 20
// bytes, which starts with a 15-byte marker and ends with a 16-byte trailer (u32 L, then the
// 12-byte end marker). These are the light readers that recognise such a file and read the
// application that wrote it without converting it.

// True when the file ends in an EKT trailer whose length leaves room for its block.
bool IsKolvFile(const String* path);

// Offset of the EKT block of the file at path, or -1 (logs "FindEKTData").
int FindEKTData(const String* path);

namespace Kolv {

// The EKT block's start in an open file, or -1. The data length L goes to dataLength when the
// trailer was read; a negative L fails with negativeLengthCode.
int FindEktDataInFile(File* file, int32_t* dataLength = nullptr,
                      uint32_t negativeLengthCode = ErrorCodes::E_OUT_OF_RANGE);
// True when the 15 bytes at start are the block's start marker.
bool CheckMarker(File* file, int start);

// Offsets within the EKT block.
inline constexpr int kStartMarkerSize = 15;
inline constexpr int kHeaderOffset = 15;
inline constexpr int kBodyOffset = 104;
inline constexpr int kTrailerSize = 16;
inline constexpr int kBlockOverhead = 20;  // the block is L + 20 bytes

// The application name stored in the memo's data block.
bool GetAppName(const String* path, String* appName);
// The application's major and minor version and version text; each output may be null.
bool GetAppVersion(const String* path, int* major, int* minor, String* versionName);

}  // namespace Kolv

}  // namespace Orvi
