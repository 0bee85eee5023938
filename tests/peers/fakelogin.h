#pragma once

// What the fake web API answers for a login, shared by the login tests and
// the hand-run fake servers: the model list (market server 127.0.0.1, the
// program's version, no pop-up, model data of modelDate so that no start-up
// update runs), the login (user "alice", role 3, no mobile, token "tok-1")
// scrambled with a test key, set-online/offline and the ex-rights data.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class FakeWebApi;

namespace FakeLogin {

// The test login key (26 bytes, hex) the replies are scrambled with; the
// program ships none.
extern const char *const keyHex;
// The model date of the model list; Setup/lasttime of the same day skips
// the start-up update.
extern const char *const modelDate;

// The "upgrade" element of the model list of the web API at baseUrl.
QJsonObject upgradeEntry(const QString &baseUrl);
// The login reply's payload (before it is scrambled).
QJsonObject loginPayload();
// The login reply as the server sends it: {"data": Base64 of the payload
// scrambled with the test key}.
QByteArray scrambledReply(const QJsonObject &payload);
// Sets the routes above on api.
void serve(FakeWebApi &api, const QJsonObject &upgrade, const QJsonObject &payload);

} // namespace FakeLogin
