/*
 * Refuses a null, empty or overlong destination folder, then leaves the work to
 * Orvi::ExtractZipArchive.
 */
#include "ExtractZip/ExtractZip.h"

#include <cstring>

#include "orvi/ZipExtract.h"

// The SDK's result is returned untranslated, so both constants must agree.
static_assert(kExtractArchiveNotOpened == Orvi::kZipArchiveNotOpened);

int extractZipFile(const char* zipPath, const char* destFolder, const char* password) {
    if (!destFolder || !*destFolder ||
        std::strlen(destFolder) > size_t(kExtractMaxDestinationLength))
        return kExtractBadDestination;
    return Orvi::ExtractZipArchive(zipPath, destFolder, password);
}
