#pragma once

// Opens web addresses in the desktop's browser. Every link the program
// shows (help, registration, pop-up pages) opens through here, and only
// http and https addresses with a host are opened: a link in a page from
// the network must not start a program or open a local file. Pages the
// program itself keeps on disk open through openExternalUrl.
//
// A test installs FakeDesktopServices, which records instead of opening.
// GUI thread only.

#include <QList>
#include <QString>
#include <QUrl>

class DesktopServices
{
public:
    virtual ~DesktopServices();

    // True when url is an http or https address with a host.
    static bool isWebUrl(const QUrl &url);
    // Opens url when it is a web address (false and a debug line
    // otherwise); true when the desktop took it.
    static bool openUrl(const QUrl &url);
    // Opens a web address as openUrl does, or a file of this machine that
    // exists (a page the program ships or writes) with the desktop's
    // handler for it; anything else is refused like openUrl.
    static bool openExternalUrl(const QUrl &url);
    // Opens a file of this machine that exists with the desktop's handler
    // for its type (never a program named by the caller); false for a path
    // that is no file.
    static bool openWithDesktop(const QString &path);

    // Makes services the one in use (not owned; null goes back to the
    // desktop's) and returns the one it replaces.
    static DesktopServices *install(DesktopServices *services);

protected:
    // Opens an address that passed isWebUrl, or a local file that exists.
    virtual bool openWebUrl(const QUrl &url) = 0;
};

class FakeDesktopServices : public DesktopServices
{
public:
    FakeDesktopServices();
    ~FakeDesktopServices() override;
    FakeDesktopServices(const FakeDesktopServices &) = delete;
    FakeDesktopServices &operator=(const FakeDesktopServices &) = delete;

    // The addresses opened, oldest first.
    QList<QUrl> opened;

protected:
    bool openWebUrl(const QUrl &url) override;

private:
    DesktopServices *previous = nullptr;
};
