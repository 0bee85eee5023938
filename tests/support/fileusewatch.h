#pragma once

// Every open or read of a file in one folder, as the kernel reports it (a
// file watcher sees changes only), and the files outside HTML names in the
// tests that show it reads nothing of this machine.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

class FileUseWatch
{
public:
    explicit FileUseWatch(const QString &folder)
        : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watch = inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileUseWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileUseWatch(const FileUseWatch &) = delete;
    FileUseWatch &operator=(const FileUseWatch &) = delete;
    bool isValid() const { return fd >= 0 && watch >= 0; }

    // The names of the files opened or read since the last call.
    QStringList used()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    int fd = -1;
    int watch = -1;
};

namespace OutsideHtml {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An 8×8 red picture: a document that read it shows 8×8, not the blank 1×1.
inline QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// secret.png and secret.css in `folder`.
inline bool writeSecrets(const QString &folder)
{
    return writeFile(folder + QStringLiteral("/secret.png"), png())
           && writeFile(folder + QStringLiteral("/secret.css"), "p { color: red; }");
}

// A folder with the secrets, the working folder while this lives (so that
// relative names resolve into it, and it is left again even when a check
// fails), watched from when it is ready.
class Scene
{
public:
    Scene()
        : before(QDir::currentPath())
    {
        ready = dir.isValid() && writeSecrets(dir.path()) && QDir::setCurrent(dir.path());
        watch = std::make_unique<FileUseWatch>(dir.path());
    }
    ~Scene() { QDir::setCurrent(before); }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    bool isValid() const { return ready && watch->isValid(); }
    // The text with %1 standing for the folder.
    QString placed(QString text) const { return text.replace(QLatin1String("%1"), dir.path()); }
    QStringList used() { return watch->used(); }

private:
    QTemporaryDir dir;
    QString before;
    bool ready = false;
    std::unique_ptr<FileUseWatch> watch;
};

} // namespace OutsideHtml
