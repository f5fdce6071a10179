#include "ZbkConvert/ZBKConvert.h"

#include <unistd.h>

#include <filesystem>

#include "AppPaths/AppPaths.h"
#include "ZbkExtract/ZbkExtract.h"
#include "ZbkNoteBuilder/ZbkBuild_p.h"
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "ZbkPackageReader/ZbkPackageReader.h"
#include "orvi/Log.h"
#include "orvi/NoteDoc.h"
#include "orvi/NoteFile.h"
#include "orvi/String.h"

namespace ControlCore {

ZBKConvert::~ZBKConvert() = default;

bool ZBKConvert::convert(const char* sourcePath, const char* targetPath) {
    m_droppedPages = 0;
    if (!sourcePath || !targetPath) return false;
    const ZbkConvert::ZbkConvertOutcome outcome = ZbkConvert::zbkConvertCore(
        sourcePath, targetPath, getCacheFolder(), nullptr, this, 1080, 1920);
    m_droppedPages = outcome.droppedPages;
    return outcome.saved;
}

}  // namespace ControlCore

namespace ZbkConvert {

namespace {

// The engine library of the program: "libOrviengine.so" in the library folder beside the
// program's own folder.
std::string ProgramEngineLibrary() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return (exe.parent_path().parent_path() / "lib" / "libOrviengine.so").string();
}

}  // namespace

ZbkConvertOutcome zbkConvertCore(const std::string& sourcePath, const std::string& targetPath,
                                 const std::string& cacheRoot, const char* password,
                                 ControlCore::ZBKConvert* owner, int canvasWidth, int canvasHeight,
                                 const ZbkConvertEnvironment& environment) {
    ZbkConvertOutcome outcome;
    if (sourcePath.empty() || sourcePath.size() > kZbkMaxPathBytes || targetPath.empty() ||
        cacheRoot.empty() || cacheRoot.size() > kZbkMaxPathBytes)
        return outcome;
    const std::string folder = makeZbkExtractionFolder(cacheRoot);
    if (folder.empty()) return outcome;
    ZbkPackageReader reader;
    if (extractZbkNotebook(sourcePath, folder, password) == kZbkExtractOk &&
        openZbkPackage(reader, folder)) {
        ZbkNoteBuilder builder;
        builder.owner = owner;
        builder.noteWidth = canvasWidth;
        builder.noteHeight = canvasHeight;
        const std::string programFolder =
            environment.programFolder.empty() ? getProgramFolder() : environment.programFolder;
        if (!programFolder.empty()) builder.shapeFolder = programFolder + "/Asset/res/shape/";
        builder.engineLibraryPath = environment.engineLibraryPath.empty()
                                        ? ProgramEngineLibrary()
                                        : environment.engineLibraryPath;
        const bool built = buildNoteDocFromZbk(*reader.package, builder, cacheRoot);
        outcome.droppedPages = builder.droppedPages;
        if (builder.noteDoc) {
            bool saved = false;
            if (built) {
                builder.noteDoc->SetAppName(ZbkText(kProgramAppName));
                saved = builder.noteDoc->Save(ZbkText(targetPath));
            }
            builder.noteDoc->Close(true);
            builder.noteDoc.reset();
            if (saved) {
                const ZbkText target(targetPath);
                const std::string& favourite = reader.package->settings.pageFavorite;
                Orvi::NoteFile::SetFavorite(target, !favourite.empty() && favourite[0] == '1');
                if (password) {
                    Orvi::NoteFile::Lock(ZbkText(cacheRoot), target, ZbkText(password));
                }
                outcome.saved = true;
            }
        }
    }
    closeZbkPackage(reader);
    removeFolderTree(folder);
    return outcome;
}

}  // namespace ZbkConvert
