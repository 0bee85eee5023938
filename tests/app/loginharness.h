#pragma once

// The login end to end: a program folder with the fixture stock database,
// config_trade.ini pointing Setup/select = 1 (loopback) and the Server/*
// keys at a FakeWebApi, a FakeAccountServer, a FakeQuoteServer and a
// FakeBarServer (its bars are the test's to add), the real
// MainWindow, and boxes answered through ScriptedPrompts. Later tests of
// the logged-in shell start from login().
//
// The web API answers the model list (klinesrv 127.0.0.1, the version the
// program has, no pop-up, model data of Setup/lasttime so that no start-up
// update runs), the login (user "alice", role 3, no mobile, token "tok-1"),
// set-online/offline and the ex-rights data; a test changes a route before
// build() or login().

#include "fakeaccountserver.h"
#include "fakebarserver.h"
#include "fakequoteserver.h"
#include "fakewebapi.h"
#include "scriptedprompts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LoginWindow;
class MainWindow;
class QLabel;
class QPushButton;

// Points every link of a main window built on these settings at a port of
// 127.0.0.1 of its own, held closed for the whole test program so that a
// dial there is refused at once: the web API, the account server, the quote
// stream, the bar server, the K-line gateway (host and port) and the upgrade
// storage (its host stays a name of its own). A fixture then points the links it serves at its fakes. No link
// is left on a default port: the tests pass whatever listens on the
// machine's ports, and a server can start on them while the tests run.
void pointLinksAtClosedPorts();
// The Server/* keys pointLinksAtClosedPorts writes.
QStringList linkPortKeys();

// Puts back what a built main window changes for the whole program: the
// stock database closed, both clocks unpinned, no style sheet, the default
// skin and scale.
void resetProgramLook();

class LoginHarness
{
public:
    LoginHarness();
    ~LoginHarness();

    // The "upgrade" element of the model list; build() serves it.
    QJsonObject upgrade;
    // The login reply's payload (before it is scrambled).
    QJsonObject loginPayload;

    // Builds the window and waits until the start-up requests are done
    // ("准备就绪"); false when they never end.
    bool build();
    // The same, waiting for another last status line (the start-up update's).
    bool build(const QString &readyStatus, int ms = 10000);
    // Called by build() right after the window is made, before the start-up
    // requests run from the event loop (to attach spies).
    std::function<void(MainWindow &)> onBuilt;
    MainWindow &window() { return *mainWindow; }
    // A restart on the same program folder: the window goes, the database,
    // the pool files and the settings stay, and build() runs again.
    bool restart();

    // Types the credentials and clicks 登录 (the web API login runs inside).
    void clickLogin(const QString &user = QStringLiteral("alice"), const QString &password = QStringLiteral("pw"));
    // clickLogin, then the account server takes the link, receives the
    // client line and answers kind 67 flag 0; true once the main window is
    // up and the login window closed.
    bool login();
    // Waits until the account server received count bytes in all and
    // returns them.
    QByteArray accountBytes(int count);

    static LoginWindow *loginWindow();
    static QString loginStatus();
    static QPushButton *loginButton();
    QLabel *connectionLabel() const;
    // The login reply as the server sends it: {"data": Base64 of the
    // payload scrambled with the test key}.
    static QByteArray scrambledReply(const QJsonObject &payload);
    // The client-information line of the default login.
    static QByteArray clientLine() { return QByteArrayLiteral("67 alice 20025374952 ddwkget 3"); }

    QString dir;
    QString dbPath;
    FakeWebApi api;
    FakeAccountServer account;
    FakeQuoteServer quotes;
    FakeBarServer bars;
    ScriptedPrompts prompts;

private:
    void serveRoutes();
    std::unique_ptr<MainWindow> mainWindow;
};
