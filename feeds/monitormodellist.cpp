// The model list: the ladder tab's stock models and the upgrade entry.

#include "monitor.h"

#include "globals.h"
#include "markettime.h"
#include "serverendpoints.h"
#include "modellist.h"
#include "webapistate.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

int windowOfMember(const QString &name)
{
    static const QStringList ladder = {QStringLiteral("win1"), QStringLiteral("win2"),
                                       QStringLiteral("win3"), QStringLiteral("win4")};
    const int slot = ladder.indexOf(name);
    if (slot >= 0)
        return slot + 1;
    return name == QStringLiteral("upgrade") ? 6 : 5;
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

int integer(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toInt();
}

// A day as "yyyy-MM-dd", else empty: the dates of the reply become the data
// date shown and kept in the settings and the start of a request.
QString dayText(const QJsonObject &o, const char *key)
{
    const QString day = text(o, key).trimmed();
    return MarketTime::isDayText(day) ? day : QString();
}

// One "upgrade" element: the program-wide upgrade values, and its entry.
ModelEntry readUpgrade(const QJsonObject &o)
{
    modelDate = dayText(o, "modeldate");
    if (modelDate.isEmpty() && !text(o, "modeldate").isEmpty())
        qDebug() << "Model list: modeldate is no day, ignored";
    upgradeInfoUrl = text(o, "updateinfo");
    upgradePackageUrl = text(o, "updateurl");
    const int version = integer(o, "newversion");
    upgradeVersionText = QString::number(version / 10.0, 'f', 1);
    repairEventDate = dayText(o, "repairevent");
    announcementLines = text(o, "announce").split(QLatin1Char('|'));
    const QStringList popup = text(o, "popmsg").split(QLatin1Char('|'));
    if (popup.size() == 3) {
        popupEnabled = popup.at(0) != QStringLiteral("0");
        popupId = popup.at(1);
        popupUrl = popup.at(2);
    } else {
        popupEnabled = false;
        popupId.clear();
        popupUrl.clear();
    }
    // The host of the bar server, the quote stream and the gateway's
    // address: a text that names no host leaves the known one.
    const QString host = text(o, "klinesrv");
    if (host.isEmpty() || !hostOf(host).isEmpty())
        marketServerHost = hostOf(host);
    else
        qDebug() << "Model list: klinesrv names no host, ignored";

    ModelEntry entry;
    entry.name = upgradeInfoUrl;
    entry.file = upgradePackageUrl;
    entry.role = version;
    return entry;
}

} // namespace

bool Monitor::parseModelList(const QJsonDocument &doc)
{
    const QJsonObject reply = doc.object();
    // An error object lists no models: the list kept is not replaced by it.
    bool anyList = false;
    for (auto it = reply.constBegin(); it != reply.constEnd() && !anyList; ++it)
        anyList = it.value().isArray();
    if (!anyList) {
        qDebug() << "Model list: the reply holds no list";
        emit requestFailed(webKindModelList);
        return false;
    }
    modelList.clear();
    // keys() comes sorted: "extmodel", "upgrade", "win1" … "win4".
    const QStringList members = reply.keys();
    for (const QString &member : members) {
        ModelGroup group;
        group.window = windowOfMember(member);
        const QJsonArray elements = reply.value(member).toArray();
        for (const QJsonValue &value : elements) {
            const QJsonObject o = value.toObject();
            if (group.window == 6) {
                group.entries.push_back(readUpgrade(o));
                continue;
            }
            ModelEntry entry;
            entry.name = text(o, "name");
            entry.file = text(o, "file");
            entry.role = integer(o, "role");
            if (group.window == 5) {
                entry.leftcout = integer(o, "leftcout");
                entry.winpos = integer(o, "winpos");
            }
            group.entries.push_back(entry);
        }
        modelList.push_back(std::move(group));
    }
    return true;
}
