#include "serverendpoints.h"

#include <QHostAddress>
#include <QSettings>
#include <QUrl>
#include <QtDebug>

#include <optional>

ServerEndpoints serverEndpoints;

namespace {

// The value as it was written; empty when absent. An INI value with a comma
// in it (6,000) reads back as a list, which toString() would make empty, and
// a value that is no text at all is shown by its type: both are present,
// and are refused by the reader that cannot use them.
QString setting(const QSettings &settings, const char *key)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return QString();
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(',')).trimmed();
    if (!value.canConvert<QString>())
        return QStringLiteral("@%1").arg(QLatin1String(value.typeName()));
    return value.toString().trimmed();
}

void refuse(const char *key, const QString &value, const char *why, const QString &kept)
{
    qWarning().noquote() << QLatin1String(key) << "=" << value << "refused:" << QLatin1String(why)
                         << "- keeping" << kept;
}

// A web address the login or the login token travels to: https, or http
// only to this machine, where nothing on the network can read it.
std::optional<QUrl> secureWebAddress(const QSettings &settings, const char *key, const QString &kept)
{
    QString value = setting(settings, key);
    if (value.isEmpty())
        return std::nullopt;
    if (!value.contains(QLatin1String("://")))
        value.prepend(QLatin1String("https://"));
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
        refuse(key, value, "not a web address", kept);
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host())) {
        refuse(key, value, "http is taken only for a loopback host (the login goes through it)", kept);
        return std::nullopt;
    }
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        refuse(key, value, "not an http or https address", kept);
        return std::nullopt;
    }
    return url;
}

void readHost(const QSettings &settings, const char *key, QString &host)
{
    const QString value = setting(settings, key);
    if (value.isEmpty())
        return;
    QUrl url;
    url.setHost(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        refuse(key, value, "not a host name or address", host);
        return;
    }
    host = url.host();
}

void readPort(const QSettings &settings, const char *key, quint16 &port)
{
    const QString value = setting(settings, key);
    if (value.isEmpty())
        return;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || !isServerPort(n)) {
        refuse(key, value, "not a port from 1 to 65534", QString::number(port));
        return;
    }
    port = quint16(n);
}

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Read as the connection reads it: a text that is no address (such as
    // 127.0.0.08) is a name, and a name lookup may answer anything.
    QString text = host;
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    QHostAddress address;
    return address.setAddress(text) && address.isLoopback();
}

ServerEndpoints readServerEndpoints(const QSettings &settings)
{
    ServerEndpoints e;
    if (const auto url = secureWebAddress(settings, "Server/webapi", e.webApiBase)) {
        e.webApiBase = url->toString();
        if (!e.webApiBase.endsWith(QLatin1Char('/')))
            e.webApiBase += QLatin1Char('/');
    }
    if (const auto url = secureWebAddress(settings, "Server/site", e.siteBase)) {
        e.siteBase = url->toString();
        while (e.siteBase.endsWith(QLatin1Char('/')))
            e.siteBase.chop(1);
    }
    readHost(settings, "Server/gateway", e.gatewayHost);
    readHost(settings, "Server/upgrade", e.upgradeHost);
    readPort(settings, "Server/accountport", e.accountPort);
    readPort(settings, "Server/quoteport", e.quotePort);
    readPort(settings, "Server/barport", e.barPort);
    readPort(settings, "Server/gatewayport", e.gatewayPort);
    readPort(settings, "Server/upgradeport", e.upgradePort);
    return e;
}
