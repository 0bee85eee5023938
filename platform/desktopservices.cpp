/*
 * Hands addresses to the desktop after checking them. The static functions filter by scheme or
 * file type, then call openWebUrl() on the installed object, or on the system one when none is
 * installed. That pointer is shared by the whole process and has no lock.
 */
#include "desktopservices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QtDebug>

namespace {

class SystemDesktopServices : public DesktopServices
{
protected:
    bool openWebUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

DesktopServices *installed = nullptr;

DesktopServices &current()
{
    static SystemDesktopServices system;
    return installed ? *installed : system;
}

} // namespace

DesktopServices::~DesktopServices() = default;

bool DesktopServices::isWebUrl(const QUrl &url)
{
    // An address without a host, such as "https:page", is refused.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool DesktopServices::openUrl(const QUrl &url)
{
    if (!isWebUrl(url)) {
        // A password in the address stays out of the log.
        qDebug().noquote() << "Link not opened (only http and https):" << url.toString(QUrl::RemoveUserInfo);
        return false;
    }
    return current().openWebUrl(url);
}

bool DesktopServices::openExternalUrl(const QUrl &url)
{
    // Folders and missing files fall through to openUrl(), which refuses their file scheme.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
        return current().openWebUrl(url);
    return openUrl(url);
}

bool DesktopServices::openWithDesktop(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    return current().openWebUrl(QUrl::fromLocalFile(path));
}

DesktopServices *DesktopServices::install(DesktopServices *services)
{
    // The caller keeps ownership of both objects; null brings the system one back.
    DesktopServices *previous = installed;
    installed = services;
    return previous;
}

FakeDesktopServices::FakeDesktopServices()
    : previous(DesktopServices::install(this))
{
}

// Nested fakes must go in reverse order of creation, or a destroyed one is installed again.
FakeDesktopServices::~FakeDesktopServices()
{
    DesktopServices::install(previous);
}

bool FakeDesktopServices::openWebUrl(const QUrl &url)
{
    opened.append(url);
    return true;
}
