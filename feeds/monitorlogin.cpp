// The login request: the signed form body and the scrambled reply.
// The scheme is the one the maker's server speaks; keep it byte for byte.

#include "monitor.h"

#include "clock.h"
#include "globals.h"
#include "webapistate.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrlQuery>

namespace {

// XOR with the key, repeated over the whole text.
QByteArray scramble(const QByteArray &bytes, const QByteArray &key)
{
    // An empty key would make the index below a remainder by zero, and Q_ASSERT checks nothing in
    // a release build, so both callers test loginKey first.
    Q_ASSERT(!key.isEmpty());
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // The key index wraps: with a 3-byte key, byte 4 meets key byte 1. XOR undoes itself, so this
    // one function encodes the request and decodes the reply.
    for (int i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes[i] ^ key[i % key.size()]);
    return out;
}

} // namespace

QString Monitor::noLoginKeyText()
{
    return QStringLiteral("未设置登录密钥，无法登录！");
}

QByteArray Monitor::signedQuery() const
{
    if (loginKey.isEmpty())
        return QByteArray();
    const QByteArray plain = (loginUserName.value() + QLatin1Char(':') + loginPassword.value()).toUtf8();
    const QString credentials = QString::fromLatin1(scramble(plain, loginKey).toBase64());
    const QString timestamp = QString::number(Clock::now().toSecsSinceEpoch());

    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The digest covers the Base64 text followed at once by the decimal seconds, with no
    // separator. The same two strings go into the query, so the signature matches what is sent.
    digest.addData(credentials.toUtf8());
    digest.addData(timestamp.toUtf8());
    const QString signature = QString::fromLatin1(digest.result().toBase64());

    // QUrlQuery's own encoding ("+" and "/" stay as they are, "=" becomes
    // "%3D") is what the server reads.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("credentials"), credentials);
    query.addQueryItem(QStringLiteral("signature"), signature);
    query.addQueryItem(QStringLiteral("timestamp"), timestamp);
    return query.toString().toUtf8();
}

bool Monitor::handleLoginReply(const QJsonDocument &doc)
{
    parseLoginReply(doc.object().value(QStringLiteral("data")).toString());
    return webLoginSucceeded;
}

void Monitor::parseLoginReply(const QString &data)
{
    if (data.isEmpty())
        return;
    if (loginKey.isEmpty()) {
        emit loginmsg(noLoginKeyText(), 0);
        return;
    }
    // The reverse of signedQuery: Base64 comes off first, then the XOR. A payload scrambled with
    // another key is unlikely to parse as JSON and ends in the branch below.
    const QByteArray payload = scramble(QByteArray::fromBase64(data.toUtf8()), loginKey);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(payload).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        emit loginmsg(QStringLiteral("服务器无法连接！"), 0);
        return;
    }
    const QJsonObject reply = doc.object();
    if (!reply.value(QStringLiteral("success")).toBool()) {
        emit loginmsg(reply.value(QStringLiteral("message")).toString(), 0);
        return;
    }
    const QJsonValue info = reply.value(QStringLiteral("userinfo"));
    if (!info.isObject())
        return;
    const QJsonObject user = info.toObject();
    // The failures above return before this point and leave the stored user, role and token as
    // they were. The server's user name replaces the stored one, and signedQuery uses it next
    // time.
    loginUserName = user.value(QStringLiteral("username")).toString();
    loginRole = user.value(QStringLiteral("role")).toInt();
    loginMobile = user.value(QStringLiteral("mobile")).toString();
    webLoginSucceeded = true;
    loginToken = reply.value(QStringLiteral("login_token")).toString();
    // Emitted last, so a directly connected slot already finds the new token.
    emit loginmsg(QStringLiteral("用户验证成功！"), 0);
}
