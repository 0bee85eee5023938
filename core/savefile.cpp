#include "savefile.h"

#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// A write cut short by the system (a size limit, a disk that fills in the
// middle of a block) leaves Qt without a text of its own; the system's
// error number still tells.
QString reasonOf(const QSaveFile &file, int systemError)
{
    const QString text = file.errorString();
    if (systemError != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return qt_error_string(systemError);
    return text;
}

// Tests only; see setBeforeRenameHook. Writers run on worker threads too.
std::atomic<BeforeRenameHook> beforeRename{nullptr};

} // namespace

bool writeFileWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    WholeFileWriter writer(path);
    const bool ok = writer.open() && writer.write(bytes) && writer.commit();
    if (error)
        *error = ok ? QString() : writer.errorString();
    return ok;
}

void setBeforeRenameHook(BeforeRenameHook hook)
{
    beforeRename = hook;
}

bool writeFilesWhole(const QList<QPair<QString, QByteArray>> &files, QString *error, QStringList *leftNew)
{
    if (leftNew)
        leftNew->clear();
    auto fail = [error](const QString &path, const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    // Each writer drops its temporary file when it goes out of scope uncommitted.
    std::vector<std::unique_ptr<WholeFileWriter>> writers;
    for (const auto &file : files) {
        writers.push_back(std::make_unique<WholeFileWriter>(file.first));
        WholeFileWriter &w = *writers.back();
        if (!(w.open() && w.write(file.second) && w.flush()))
            return fail(file.first, w.errorString());
    }
    // The old bytes, to put back should a later rename fail.
    QList<QPair<bool, QByteArray>> old;
    for (const auto &file : files) {
        QFile current(file.first);
        if (!current.exists()) {
            old.append({false, QByteArray()});
            continue;
        }
        if (!current.open(QIODevice::ReadOnly))
            return fail(file.first, current.errorString());
        old.append({true, current.readAll()});
        if (current.error() != QFileDevice::NoError)
            return fail(file.first, current.errorString());
    }
    for (int i = 0; i < files.size(); ++i) {
        if (const BeforeRenameHook hook = beforeRename.load())
            hook(files.at(i).first);
        if (writers[size_t(i)]->commit())
            continue;
        QString report = files.at(i).first + QStringLiteral(": ") + writers[size_t(i)]->errorString();
        // Put back what was replaced; a file that cannot be stays new, and
        // the report says so: the files no longer agree.
        for (int j = 0; j < i; ++j) {
            const QString &path = files.at(j).first;
            QString why;
            if (old.at(j).first) {
                if (writeFileWhole(path, old.at(j).second, &why))
                    continue;
                why = QStringLiteral("putting the old one back failed: ") + why;
            } else {
                QFile created(path);
                if (created.remove())
                    continue;
                why = QStringLiteral("removing it failed: ") + created.errorString();
            }
            report += QStringLiteral("; ") + path + QStringLiteral(" is new (") + why + QLatin1Char(')');
            if (leftNew)
                leftNew->append(path);
        }
        if (error)
            *error = report;
        return false;
    }
    if (error)
        error->clear();
    return true;
}

WholeFileWriter::WholeFileWriter(const QString &path)
    : filePath(path)
{
}

WholeFileWriter::~WholeFileWriter()
{
    cancel();
}

bool WholeFileWriter::isOpen() const
{
    return file && file->isOpen();
}

bool WholeFileWriter::open()
{
    cancel();
    reason.clear();
    bytesWritten = 0;
    file = std::make_unique<QSaveFile>(filePath);
    if (!file->open(QIODevice::WriteOnly))
        return fail(file->errorString());
    return true;
}

bool WholeFileWriter::write(const QByteArray &bytes)
{
    if (!isOpen() || !reason.isEmpty())
        return false;
    if (bytes.isEmpty())
        return true;
    errno = 0;
    const qint64 n = file->write(bytes);
    if (n != bytes.size())
        return fail(reasonOf(*file, errno));
    bytesWritten += n;
    return true;
}

bool WholeFileWriter::flush()
{
    if (!isOpen() || !reason.isEmpty())
        return false;
    // QSaveFile::commit() would swallow a failed flush; do it here and look.
    errno = 0;
    if (!file->flush())
        return fail(reasonOf(*file, errno));
    if (file->size() != bytesWritten)
        return fail(QStringLiteral("short write (%1 of %2 bytes)").arg(file->size()).arg(bytesWritten));
    return true;
}

bool WholeFileWriter::commit()
{
    if (!isOpen() || !reason.isEmpty()) {
        cancel();
        return false;
    }
    if (!flush())
        return false;
    if (!file->commit()) {
        const QString why = file->errorString();
        file.reset();
        reason = why.isEmpty() ? QStringLiteral("cannot replace %1").arg(filePath) : why;
        return false;
    }
    file.reset();
    return true;
}

void WholeFileWriter::cancel()
{
    if (!file)
        return;
    if (file->isOpen()) {
        // A cancelled commit removes the temporary file at once.
        file->cancelWriting();
        file->commit();
    }
    file.reset();
}

bool WholeFileWriter::fail(const QString &why)
{
    reason = why.isEmpty() ? QStringLiteral("write failed") : why;
    cancel();
    return false;
}
