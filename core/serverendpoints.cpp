#include "serverendpoints.h"

#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>
#include <QtDebug>

#include <optional>

ServerEndpoints serverEndpoints;

namespace {

void refuse(const char *key, const QString &value, const char *why, const QString &kept)
{
    qWarning().noquote() << QLatin1String(key) << "=" << value << "refused:" << QLatin1String(why)
                         << "- keeping" << kept;
}

// The text after "key =" on the key's line of the INI file settings reads,
// as it stands there; nullopt when it cannot be found or read.
std::optional<QString> writtenText(const QSettings &settings, const char *key)
{
    if (settings.format() != QSettings::IniFormat || settings.fileName().isEmpty())
        return std::nullopt;
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString group = QString::fromLatin1(key).section(QLatin1Char('/'), 0, 0);
    const QString name = QString::fromLatin1(key).section(QLatin1Char('/'), 1);
    std::optional<QString> found;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inGroup && eq > 0 && line.left(eq).trimmed() == name)
            found = line.mid(eq + 1).trimmed(); // the last one counts
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return found;
}

// The value as it was written; empty when absent, nullopt when refused (with
// its line). A value that is no text at all is shown by its type: present,
// and refused by the reader that cannot use it. An INI value with a comma in
// it (6,000) reads back as a list, with the blanks around its commas gone:
// taken only when the file holds it exactly so, or it would be read as
// something the user did not write.
std::optional<QString> setting(const QSettings &settings, const char *key, const QString &kept)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return QString();
    if (value.type() == QVariant::StringList) {
        const QString joined = value.toStringList().join(QLatin1Char(','));
        const std::optional<QString> written = writtenText(settings, key);
        if (!written || *written != joined) {
            refuse(key, written.value_or(joined),
                   "a list with blanks around its commas cannot be read as written (put the value in double quotes)",
                   kept);
            return std::nullopt;
        }
        return joined.trimmed();
    }
    if (!value.canConvert<QString>())
        return QStringLiteral("@%1").arg(QLatin1String(value.typeName()));
    return value.toString().trimmed();
}

// A web address the login or the login token travels to: https, or http
// only to this machine, where nothing on the network can read it.
std::optional<QUrl> secureWebAddress(const QSettings &settings, const char *key, const QString &kept)
{
    const std::optional<QString> written = setting(settings, key, kept);
    if (!written || written->isEmpty())
        return std::nullopt;
    QString value = *written;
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
    const QString value = setting(settings, key, host).value_or(QString());
    if (value.isEmpty())
        return;
    const QString named = hostOf(value);
    if (named.isEmpty()) {
        refuse(key, value, "not a host name or address", host);
        return;
    }
    host = named;
}

void readPort(const QSettings &settings, const char *key, quint16 &port)
{
    const QString value = setting(settings, key, QString::number(port)).value_or(QString());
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

QString hostOf(const QString &text)
{
    QUrl url;
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}
