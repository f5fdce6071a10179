#pragma once

// A scratch library with one blank note, its row and every page thumbnail made through the
// program's thumbnailer (installed while the library lives): the fixture of the benchmarks that
// read a note's cached page thumbnails.

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FileDbOperationQt.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageThumbnailer/PageThumbnailer.h"
#include "RowRefresh/RowRefresh.h"
#include "ScratchLibrary.h"

namespace bench_scratch {

struct CachedNoteLibrary : ScratchLibrary {
    QString note;
    QStringList thumbnails;  // by page
    NoteThumbnailer thumbnailer;

    CachedNoteLibrary(const std::string& name, int pages) : ScratchLibrary(name) {
        setPageThumbnailer(&thumbnailer);
        const std::string path = MakeBlankNote("Long.kvx", pages);
        if (RowRefresh::refreshFileRecord(path) != RowRefresh::kInserted) {
            std::fprintf(stderr, "fixture: the note has no row\n");
            std::abort();
        }
        note = QString::fromStdString(path);
        for (int i = 0; i < pages; ++i) {
            const QString thumbnail = NoteRows::makePageThumbnail(note, i, false);
            if (thumbnail.isEmpty() || QImage(thumbnail).isNull()) {
                std::fprintf(stderr, "fixture: page %d has no thumbnail\n", i);
                std::abort();
            }
            thumbnails << thumbnail;
        }
    }
    ~CachedNoteLibrary() { setPageThumbnailer(nullptr); }
};

}  // namespace bench_scratch
