/*
 * Builds the canned answers of a login and installs them as routes on a fake web API. The login
 * payload passes through scrambledReply(), while the other bodies go out as plain JSON. serve()
 * turns its arguments into finished bodies, so later changes to those objects do not reach the
 * routes.
 */
#include "fakelogin.h"

#include "fakewebapi.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace FakeLogin {

const char *const keyHex = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a";
const char *const modelDate = "2024-01-04";

namespace {

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

QJsonObject upgradeEntry(const QString &baseUrl)
{
    return QJsonObject{{"modeldate", QString::fromLatin1(modelDate)},
                       {"updateinfo", QString(baseUrl + "info")},
                       {"updateurl", QString(baseUrl + "pkg")},
                       {"newversion", 1},
                       {"repairevent", ""},
                       {"announce", ""},
                       {"popmsg", ""},
                       {"klinesrv", "127.0.0.1"}};
}

QJsonObject loginPayload()
{
    return QJsonObject{{"success", true},
                       {"login_token", "tok-1"},
                       {"userinfo", QJsonObject{{"username", "alice"}, {"role", 3}, {"mobile", QString()}}}};
}

QByteArray scrambledReply(const QJsonObject &payload)
{
    const QByteArray key = QByteArray::fromHex(keyHex);
    QByteArray bytes = json(payload);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return json(QJsonObject{{"data", QString::fromLatin1(bytes.toBase64())}});
}

void serve(FakeWebApi &api, const QJsonObject &upgrade, const QJsonObject &payload)
{
    api.setRoute("api/modellist", 200, json(QJsonObject{{"upgrade", QJsonArray{upgrade}}}));
    api.setRoute("api/login", 200, scrambledReply(payload));
    api.setRoute("api/set-online", 200, "{}");
    api.setRoute("api/set-offline", 200, "{}");
    api.setRoute("api/adjust-data", 200, R"({"adjust_data":{}})");
}

} // namespace FakeLogin
