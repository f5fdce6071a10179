#pragma once

// The import and export window as the frame holds it: the window's counts, its import and its
// exports behind the frame's interface.

#include "Common/ImportExportUtils.h"
#include "MainFrameParts.h"

class CFrameImportExport : public CImportExportUtils, public IImportExport {
public:
    using CImportExportUtils::CImportExportUtils;
    int GetTotalFiles() const override { return CImportExportUtils::GetTotalFiles(); }
    int GetCurrentFile() const override { return CImportExportUtils::GetCurrentFile(); }
    int GetImportedFiles() const override { return CImportExportUtils::GetImportedFiles(); }
    void ImportKavelfiles(const QString& folder, int origin) override {
        CImportExportUtils::ImportKavelfiles(folder, origin);
    }
    void ExportKavelfilesToImage(const QString& note, int origin) override {
        CImportExportUtils::ExportKavelfilesToImage(note, origin);
    }
    void ImportGoogledocs() override { CImportExportUtils::ImportGoogledocs(); }
    void ExportGoogleDocs() override { CImportExportUtils::ExportGoogleDocs(); }
};
