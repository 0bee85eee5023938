/*
 * Prepares a Chan analysis request and the labels its answer is stored under, without sending
 * anything. The body and the window hash skip the same bars, those without a positive time key, so
 * the hash follows the bars that are really sent. That hash then goes into both the cache key and
 * the meta. The meta reads its time stamps from an array of the form buildBody writes. Apart from
 * the service address, which comes from the chart settings, results depend on the arguments alone.
 */
#include "chanrequest.h"

#include "chanbars.h"
#include "globals.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QUrl>
#include <QVariant>

namespace ChanRequest {

QString serviceUrl()
{
    if (!chartSettings)
        return DefaultServiceUrl;
    const QString text = chartSettings->value(QStringLiteral("ChanApi/ServiceUrl")).toString().trimmed();
    if (text.isEmpty())
        return DefaultServiceUrl;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Text such as "localhost:8000" parses with "localhost" as its scheme and no host, so it falls
    // back to the default; the scheme has to be written out.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return DefaultServiceUrl;
    return url.toString();
}

// One list is enough, and an empty list counts too, since only the type is tested.
bool isAnalysis(const QJsonObject &answer)
{
    for (const QString &name : chanAnswerLists()) {
        if (answer.value(name).isArray())
            return true;
    }
    return false;
}

QString adjustTypeText(int adjustType)
{
    if (adjustType == 1)
        return QStringLiteral("front");
    if (adjustType == 2)
        return QStringLiteral("back");
    return QStringLiteral("none");
}

QJsonObject buildBody(const QString &code, int periodSeconds, const KLineList &bars)
{
    QJsonArray out;
    for (const ChartShow::KLineData &b : bars) {
        if (b.timeKey <= 0)
            continue;
        QJsonObject o;
        o.insert(QStringLiteral("ts"), b.timeKey);
        o.insert(QStringLiteral("open"), double(b.open));
        o.insert(QStringLiteral("high"), double(b.high));
        o.insert(QStringLiteral("low"), double(b.low));
        o.insert(QStringLiteral("close"), double(b.close));
        // JSON numbers are handled as doubles here, which hold whole volumes exactly up to 2^53.
        o.insert(QStringLiteral("volume"), double(quint64(b.volume)));
        out.append(o);
    }
    QJsonObject body;
    body.insert(QStringLiteral("symbol"), code);
    body.insert(QStringLiteral("freq"), periodSeconds);
    body.insert(QStringLiteral("config"), QJsonObject());
    body.insert(QStringLiteral("bars"), out);
    return body;
}

} // namespace ChanRequest

QString periodFreqText(int periodId)
{
    // Indexed directly by period id, so the order of the texts must follow the ids 0 to 9, and the
    // range test below has to change with the table.
    static const char *const texts[] = {"1m", "5m", "15m", "30m", "60m", "1d", "1w", "1M", "1Q", "1Y"};
    if (periodId < 0 || periodId > 9)
        return QStringLiteral("unknown");
    return QString::fromLatin1(texts[periodId]);
}

QString chanWindowHash(const QString &code, int periodSeconds, int adjustType, const KLineList &bars)
{
    // The float is widened before printing, so 10.1f is written as 10.1000003814697. The digits
    // are part of the hash input: another precision would change the hashes and with them the
    // cache keys.
    const auto price = [](float v) { return QString::number(double(v), 'g', 15); };
    QString text = code.trimmed();
    // The separators keep neighbouring fields apart; without them 1 followed by 23 would read the
    // same as 12 followed by 3.
    text += QLatin1Char('|') + QString::number(periodSeconds) + QLatin1Char('|') + QString::number(adjustType) +
            QLatin1Char('|');
    int count = 0;
    for (const ChartShow::KLineData &b : bars) {
        if (b.timeKey <= 0)
            continue;
        // A change in any of these fields gives a new hash, so a last bar that is still moving
        // makes a new window with each change.
        text += QString::number(b.timeKey) + QLatin1Char(',') + price(b.open) + QLatin1Char(',') + price(b.high) +
                QLatin1Char(',') + price(b.low) + QLatin1Char(',') + price(b.close) + QLatin1Char(',') +
                QString::number(quint64(b.volume)) + QLatin1Char(';');
        ++count;
    }
    text += QLatin1Char('|') + QString::number(count);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString chanCacheKey(const QString &code, int periodId, int adjustType, const QString &windowHash)
{
    // The arguments are passed in one arg call, which fills all places in a single pass; with
    // chained calls a "%2" inside the code would itself be replaced.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(ChanRequest::Category, code.trimmed(), QString::number(periodId),
             ChanRequest::adjustTypeText(adjustType), ChanRequest::SourceId, windowHash);
}

QJsonObject buildChanRequestMeta(const QString &url, const QString &code, int periodId, int adjustType,
                                 int periodSeconds, const QJsonArray &bars, const QString &windowHash)
{
    QJsonObject meta;
    meta.insert(QStringLiteral("url"), url);
    meta.insert(QStringLiteral("symbol"), code);
    meta.insert(QStringLiteral("period_id"), periodId);
    meta.insert(QStringLiteral("period_text"), periodFreqText(periodId));
    meta.insert(QStringLiteral("adjust_type"), ChanRequest::adjustTypeText(adjustType));
    meta.insert(QStringLiteral("freq"), periodSeconds);
    meta.insert(QStringLiteral("bar_count"), bars.size());
    meta.insert(QStringLiteral("window_hash"), windowHash);
    if (!bars.isEmpty()) {
        // Goes through QVariant to get a 64-bit value, as toInt would fail on a time key beyond
        // the int range.
        meta.insert(QStringLiteral("first_ts"), bars.first().toObject().value(QStringLiteral("ts")).toVariant().toLongLong());
        meta.insert(QStringLiteral("last_ts"), bars.last().toObject().value(QStringLiteral("ts")).toVariant().toLongLong());
    }
    return meta;
}
