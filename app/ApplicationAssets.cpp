// The application's template and asset tables and the built-in files written from them.
#include <QDialog>

#include "Application.h"
#include "ApplicationDoc.h"
#include "AssetFiles.h"
#include "AssetRows.h"
#include "Common/KavelDialog.h"
#include "Common/NoteOptions.h"
#include "FileManager/DrawCover.h"
#include "NoteOpener.h"
#include "Template/Template.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

std::string Std(std::string_view text) {
    return std::string(text);
}

template <typename Rows, typename Add>
void AddRows(const Rows& rows, Add add) {
    for (const auto& row : rows) add(Std(row.path.view()), row.resourceId);
}

}  // namespace

void CApplicationApp::LoadResourceTables() {
    using namespace asset_rows;
    ControlCore::Template& t = *m_template;
    t.initProgramFolder();
    t.setTranslator([](int id) { return KavelString(id).toStdString(); });
    int index = 0;
    for (const TemplateNoteRow& row : kTemplateNotes)
        t.addTemplate(row.titleStringId, Std(row.path), row.previewId, row.thumbnailId,
                      row.portrait, index++, row.noteResourceId);
    for (const DataRow& row : kPlainTemplates) t.addPlainTemplate(Std(row.path), row.resourceId);
    // The backgrounds in their three runs: thumbnails and the backgrounds they preview, the
    // patterns, the templates' own.
    for (size_t i = 0; i < kBackgrounds.size(); ++i) {
        const PictureRow& row = kBackgrounds[i];
        const std::string path = Std(row.path.view());
        if (i < 24)
            t.addBackground(path, row.resourceId);
        else if (i < 32)
            t.addBackground2(path, row.resourceId);
        else
            t.addBackground3(path, row.resourceId);
    }
    AddRows(kPatterns, [&](const std::string& p, int id) { t.addPattern(p, id); });
    for (size_t i = 0; i < kCovers.size(); ++i)
        t.setCover(static_cast<int>(i), Std(kCovers[i].path.view()), kCovers[i].resourceId);
    AddRows(kScribletBackgrounds,
            [&](const std::string& p, int id) { t.addScribletBackground(p, id); });
    if (CNoteOptions* options = NoteOptions()) options->LoadDefaultCoverList();
}

void CApplicationApp::LoadAssetTables() {
    using namespace asset_rows;
    ControlCore::Template& t = *m_template;
    AddRows(kClipArt, [&](const std::string& p, int id) { t.addClipArt(p, id); });
    AddRows(kClipArtThumbnails,
            [&](const std::string& p, int id) { t.addClipArtThumbnail(p, id); });
    AddRows(kFrames, [&](const std::string& p, int id) { t.addFrame(p, id); });
    AddRows(kFramePreviews, [&](const std::string& p, int id) { t.addFramePreview(p, id); });
    AddRows(kShapes, [&](const std::string& p, int id) { t.addShape(p, id); });
    AddRows(kShapeThumbnails, [&](const std::string& p, int id) { t.addShapeThumbnail(p, id); });
    AddRows(kTemplateImages, [&](const std::string& p, int id) { t.addTemplateImage(p, id); });
    AddRows(kVideoIcons, [&](const std::string& p, int id) { t.addVideoIcon(p, id); });
}

QString CApplicationApp::GetTemplateName(int index) const {
    return QString::fromStdString(m_template->getTemplateTitle(index));
}

QString CApplicationApp::GetTemplatePath(int index) const {
    return QString::fromStdString(m_template->getTemplatePath(index));
}

QString CApplicationApp::GetCoverFileName(int index) const {
    return QString::fromStdString(m_template->getCoverPath(index));
}

QString CApplicationApp::GetScribletBackgroundPath(int index) const {
    return QString::fromStdString(m_template->getScribletBackgroundPath(index));
}

void CApplicationApp::WriteBuiltInFiles(bool firstRun) {
    CreateAssetFolders();
    WriteTemplateNoteFiles();
    WriteHiddenTemplateFile();
    WritePlainTemplateFiles();
    WriteBackgroundFiles();
    WritePatternFiles();
    WriteScribletBackgroundFiles();
    WriteHelpFiles();
    if (firstRun) {
        LoadAssetTables();
        WriteFirstRunAssetFiles();
    }
    ShowAssetWriteErrors();
}

std::unique_ptr<ControlCore::Template> CApplicationApp::ReplaceTemplateCatalogue(
    std::unique_ptr<ControlCore::Template> catalogue) {
    std::swap(catalogue, m_template);
    return catalogue;
}

void CApplicationApp::CreateAssetFolders() {
    m_assetWriter = std::make_unique<CAssetWriter>(m_template->getProgramFolder());
    m_assetWriter->CreateFolders();
}

void CApplicationApp::WriteCatalogueSet(int table, const QString& type) {
    if (!m_assetWriter) CreateAssetFolders();
    const auto which = static_cast<ControlCore::Template::Table>(table);
    std::vector<CAssetWriter::Entry> entries;
    const int count = m_template->getCount(which);
    for (int i = 0; i < count; ++i)
        entries.push_back({m_template->getPath(which, i), m_template->getResourceId(which, i)});
    m_assetWriter->WriteSet(entries, type);
}

void CApplicationApp::WriteTemplateNoteFiles() {
    if (!m_assetWriter) CreateAssetFolders();
    std::vector<CAssetWriter::Entry> entries;
    for (int i = 0; i < m_template->getTemplateCount(); ++i)
        entries.push_back(
            {m_template->getTemplatePath(i), m_template->getTemplateNoteResourceId(i)});
    m_assetWriter->WriteSet(entries, QStringLiteral("Data"));
}

void CApplicationApp::WriteHiddenTemplateFile() {
    if (!m_assetWriter) CreateAssetFolders();
    m_assetWriter->WriteSet({{m_template->getProgramFolder() + Std(asset_rows::kHiddenTemplatePath),
                              asset_rows::kHiddenTemplateId}},
                            QStringLiteral("Data"));
}

void CApplicationApp::WritePlainTemplateFiles() {
    WriteCatalogueSet(ControlCore::Template::kPlainTemplates, QStringLiteral("Data"));
}

void CApplicationApp::WriteBackgroundFiles() {
    WriteCatalogueSet(ControlCore::Template::kBackgrounds, QStringLiteral("png"));
}

void CApplicationApp::WritePatternFiles() {
    WriteCatalogueSet(ControlCore::Template::kPatterns, QStringLiteral("png"));
}

void CApplicationApp::WriteScribletBackgroundFiles() {
    WriteCatalogueSet(ControlCore::Template::kScribletBackgrounds, QStringLiteral("jpg"));
}

void CApplicationApp::WriteHelpFiles() {
    if (!m_assetWriter) CreateAssetFolders();
    m_assetWriter->WriteSet({{m_template->getProgramFolder() + Std(asset_rows::kHelpPagePath),
                              asset_rows::kHelpPageId}},
                            QStringLiteral("html"));
}

void CApplicationApp::WriteFirstRunAssetFiles() {
    using T = ControlCore::Template;
    WriteCatalogueSet(T::kClipArt, QStringLiteral("png"));
    WriteCatalogueSet(T::kClipArtThumbnails, QStringLiteral("png"));
    WriteCatalogueSet(T::kFrames, QStringLiteral("png"));
    WriteCatalogueSet(T::kFramePreviews, QStringLiteral("png"));
    WriteCatalogueSet(T::kShapes, QStringLiteral("html"));
    WriteCatalogueSet(T::kShapeThumbnails, QStringLiteral("png"));
    WriteCatalogueSet(T::kTemplateImages, QStringLiteral("png"));
    WriteCatalogueSet(T::kVideoIcons, QStringLiteral("png"));
}

QStringList CApplicationApp::AssetWriteErrors() const {
    return m_assetWriter ? m_assetWriter->Errors() : QStringList();
}

void CApplicationApp::ShowAssetWriteErrors() {
    const QStringList errors = AssetWriteErrors();
    m_assetWriter.reset();
    if (errors.isEmpty()) return;
    ORVI_LOG(0, kLogPrefix, "%d built-in files could not be written", int(errors.size()));
    ShowNotice(KavelString(128), errors.join(QLatin1Char('\n')));
}

void InstallCoverSources() {
    DrawCover::CoverSources sources;
    // The catalogue's picture once the application has loaded it, else the built-in row's.
    sources.coverResourceId = [](int index) {
        if (auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance())) {
            const int id = app->GetTemplateCatalogue().getCoverResourceId(index);
            if (id > 0) return id;
        }
        if (index < 0 || static_cast<size_t>(index) >= asset_rows::kCovers.size()) index = 1;
        return asset_rows::kCovers[static_cast<size_t>(index)].resourceId;
    };
    sources.coverFileName = [](int index) {
        if (auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance())) {
            const QString name = app->GetCoverFileName(index);
            if (!name.isEmpty()) return name;
        }
        if (index < 0 || static_cast<size_t>(index) >= asset_rows::kCovers.size()) return QString();
        const std::string_view path = asset_rows::kCovers[static_cast<size_t>(index)].path.view();
        const QString name = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    };
    sources.openNoteFirstPage = [](const QString& notePath, QImage* first) {
        auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
        CNoteOpener* opener = app ? app->GetNoteOpener() : nullptr;
        if (!opener || !opener->NoteIsOpen(notePath)) return false;
        CApplicationDoc* document = opener->FindOpenDocument(notePath);
        if (!document) return false;
        const auto& thumbnails = document->Record().thumbnails;
        *first =
            thumbnails.empty() || !thumbnails.front() ? QImage() : thumbnails.front()->Info().image;
        return true;
    };
    DrawCover::SetCoverSources(std::move(sources));
}
