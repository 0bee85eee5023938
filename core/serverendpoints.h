#pragma once

// Where the program's peers are. Each address and port has a built-in
// default (the host names are reserved placeholders until the real servers
// are known) and an optional key of config_trade.ini, read once at start
// (readStartupSettings). A value that cannot be used is refused with a debug
// line and the default stays. The account server's host itself comes from
// Setup/select and, with Setup/select = 4, Setup/server (netcomm).
//
// Written once on the GUI thread before any link is made; read-only after.

#include <QString>

class QSettings;

struct ServerEndpoints
{
    // Server/webapi: base of the web API, ending in "/". The login goes
    // through it, so only https, or http to a loopback host, is taken.
    QString webApiBase = QStringLiteral("https://api.example.net/");
    // Server/site: the web site of the help, registration and token-login
    // links, without a trailing "/". The token-login link carries the login
    // token: same rule as Server/webapi.
    QString siteBase = QStringLiteral("https://www.example.net");
    // Server/gateway: the K-line gateway host used when the market server
    // host is empty.
    QString gatewayHost = QStringLiteral("kline.example.net");
    // Server/upgrade: the one host upgrade packages may come from.
    QString upgradeHost = QStringLiteral("upgrade.example.net");
    quint16 accountPort = 5566; // Server/accountport: account and command server
    quint16 quotePort = 5567;   // Server/quoteport: realtime quote stream
    quint16 barPort = 5558;     // Server/barport: bar server
    quint16 gatewayPort = 8012; // Server/gatewayport: K-line gateway (WebSocket)
    quint16 upgradePort = 9443; // Server/upgradeport: upgrade storage (https)
};

extern ServerEndpoints serverEndpoints;

// The ports a link dials: 1 to 65534 (65535 is refused as well as 0). The
// settings refuse a Server/*port outside them with a debug line, and a link
// given one falls back to its default, so a port the settings take is the
// one dialled.
constexpr bool isServerPort(int port)
{
    return port >= 1 && port <= 65534;
}

// The endpoints named by the Server/* keys of settings; absent or refused
// keys keep the defaults. A host-only web address means https.
ServerEndpoints readServerEndpoints(const QSettings &settings);

// The host a text names, a name or an address as a URL's host (lower-cased,
// an IPv6 address without brackets), or empty when it names none: a text
// with a path, a port, blanks or markup is no host.
QString hostOf(const QString &text);

// "localhost", or a text that parses as a loopback address the way the
// connection reads it (QHostAddress: 127.0.0.1, 127.1, ::1, [::1]): where an
// http link may carry the login or its token. A name that only looks like
// one, such as 127.0.0.08 or 127.0.0.1.example.net, is not.
bool isLoopbackHost(const QString &host);
