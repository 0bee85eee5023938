#include "webapistate.h"

#include "serverendpoints.h"

#include <QUrl>

int loginRole = 0;
QString loginMobile;
QString loginToken;
bool webLoginSucceeded = false;

QString modelDate;
QString upgradeInfoUrl;
QString upgradePackageUrl;
QString upgradeVersionText;
QString repairEventDate;
QStringList announcementLines;
bool popupEnabled = false;
QString popupId;
QString popupUrl;

QString buildTokenLoginUrl(const QString &path)
{
    // Every byte outside the unreserved set is escaped, so the token and
    // the path cannot change the link's shape.
    return serverEndpoints.siteBase + QStringLiteral("/api/token-login?token=")
        + QString::fromLatin1(QUrl::toPercentEncoding(loginToken)) + QStringLiteral("&next=")
        + QString::fromLatin1(QUrl::toPercentEncoding(path));
}
