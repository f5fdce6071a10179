#include "Common/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString DesktopExecArgument(const QString& program) {
    bool plain = !program.isEmpty();
    for (const QChar c : program) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'/' && c != u'.' && c != u'_' &&
            c != u'-' && c != u'+') {
            plain = false;
            break;
        }
    }
    QString out;
    if (plain) {
        out = program;
    } else {
        // Inside double quotes the format escapes ", `, $ and \ with a backslash.
        out = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
            out += c;
        }
        out += u'"';
    }
    // Then the string escapes of every value (a backslash is written twice) and the field
    // codes (a literal % is written twice).
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'%', QStringLiteral("%%"));
    return out;
}

bool WriteFileIfChanged(const QString& path, const QByteArray& text, bool* changed) {
    if (changed) *changed = false;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == text.size() &&
        existing.readAll() == text)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    if (changed) *changed = true;
    return true;
}
