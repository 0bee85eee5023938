#pragma once

// Writing a file whole. The bytes go to a temporary file beside the target;
// every write and the final flush are checked, the size on disk is checked,
// and only then is the temporary file renamed over the target. On any
// failure the temporary file is dropped, the old file stays byte for byte as
// it was and the reason comes back as text.
//
// Qt 5.15's QSaveFile::commit() ignores the error of the flush its close
// does: a writer that buffers its content and returns commit() renames a
// short or empty file over the old one and reports success on a full disk.
// Every writer of the program goes through here instead.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;

// Replaces path with bytes. False on any failure, with the reason in *error
// (when not null); the file at path is then unchanged.
bool writeFileWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Files that must agree: every one is written and flushed before the first
// is renamed into place, so a full disk replaces none of them. Should a
// rename still fail, the files already replaced get their old bytes back
// (or are removed when they were new). False on any failure, with the file
// and the reason in *error. When putting a file back fails too, that file
// stays new on disk: *error then goes on with "; <path> is new (...)" for
// each, and *leftNew (when not null) lists them; otherwise it is empty.
bool writeFilesWhole(const QList<QPair<QString, QByteArray>> &files, QString *error = nullptr,
                     QStringList *leftNew = nullptr);

// For tests: called with each file's path right before writeFilesWhole
// renames it into place, where a fault between two renames can be made.
// nullptr for none.
using BeforeRenameHook = void (*)(const QString &path);
void setBeforeRenameHook(BeforeRenameHook hook);

// The same for content that arrives in pieces (a download). open(), any
// number of write()s, then commit(). After the first failure every call
// answers false and commit() drops the temporary file. A writer destroyed
// uncommitted drops it too.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter &) = delete;
    WholeFileWriter &operator=(const WholeFileWriter &) = delete;

    bool open();
    bool write(const QByteArray &bytes);
    // Flushes and checks the size on disk without renaming; commit() does
    // this too.
    bool flush();
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

    bool isOpen() const;
    // Bytes accepted so far.
    qint64 written() const { return bytesWritten; }
    // The reason of the first failure; empty while all went well.
    QString errorString() const { return reason; }
    QString path() const { return filePath; }

private:
    bool fail(const QString &why);

    std::unique_ptr<QSaveFile> file;
    QString filePath;
    QString reason;
    qint64 bytesWritten = 0;
};
