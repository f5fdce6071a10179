// The page renderer over a document made from the input's bytes: whatever Poppler makes of it,
// the renderer ends with a result, writes only whole pictures into its folder (at most the note's
// page limit, each within the size caps) and nothing outside it.

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "DocumentImport/PdfPageRenderer.h"
#include "orvi/Log.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
    if (!ok) std::abort();
}

// A scratch folder of the run, removed when it ends.
struct ScratchRoot {
    std::string path;
    ScratchRoot() {
        std::string dir = "/tmp/pdf-render-fuzz-XXXXXX";
        Check(mkdtemp(dir.data()) != nullptr);
        path = dir;
    }
    ~ScratchRoot() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const std::string& Root() {
    static const ScratchRoot root;
    return root.path;
}

void Quiet(const char*, int, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Orvi::Log::SetSink(Quiet), true);
    (void)quiet;
    const std::string document = Root() + "/in.pdf";
    const std::string folder = Root() + "/out";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    std::FILE* f = std::fopen(document.c_str(), "wb");
    Check(f != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, f) == size);
    std::fclose(f);

    const std::atomic<bool> running{true};
    DocumentImport::PageRendering rendering;
    const int result =
        DocumentImport::generateDocumentPageThumbnails(document, running, folder, rendering);
    Check(result == DocumentImport::kRendered || result == DocumentImport::kLoadFailed ||
          result == DocumentImport::kWriteFailed || result == DocumentImport::kPasswordProtected);
    Check(rendering.pictures.size() <= size_t(DocumentImport::kNotePageLimit));
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        (void)entry;
        ++files;
    }
    Check(files == rendering.pictures.size() || result != DocumentImport::kRendered);
    for (const DocumentImport::PagePicture& p : rendering.pictures) {
        Check(p.path.rfind(folder + "/", 0) == 0);
        Check(p.width >= 1 && p.width <= DocumentImport::kMaxPictureSide);
        Check(p.height >= 1 && p.height <= DocumentImport::kMaxPictureSide);
        Check(int64_t(p.width) * p.height <= DocumentImport::kMaxPicturePixels);
        Check(fs::file_size(p.path, ec) > 0);
    }
    // Only the document and the folder.
    size_t top = 0;
    for (const auto& entry : fs::directory_iterator(Root(), ec)) {
        (void)entry;
        ++top;
    }
    Check(top == 2);
    return 0;
}
