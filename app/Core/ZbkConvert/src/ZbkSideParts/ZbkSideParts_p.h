#pragma once

// The side parts' reads from a part file the package walk has opened; the public entries open
// the part by its path and read it the same way.

#include "ZbkSideParts/ZbkPartFile_p.h"
#include "ZbkSideParts/ZbkSideParts.h"

namespace ZbkConvert {

// Each reads part into its record; a part that is not open leaves the record as it is.
void ReadZbkMaster(const ZbkPartFile& part, ZbkMaster& master);
void ReadZbkFonts(const ZbkPartFile& part, ZbkFontList& fonts);
void ReadZbkFields(const ZbkPartFile& part, ZbkFieldList& fields);
void ReadZbkSettings(const ZbkPartFile& part, ZbkSettings& settings);
void ReadZbkStyles(const ZbkPartFile& part, ZbkStyles& styles);
void ReadZbkNumbering(const ZbkPartFile& part, ZbkNumbering& numbering);

}  // namespace ZbkConvert
