#pragma once

// Program-wide values that the web-API client (Monitor) fills from its
// replies. All are written and read on the GUI thread: the login and the
// model list are requested there by direct call. marketServerHost (in
// globals.h) is set here too, before the quote stream's thread connects.
//
// The token is a secret: it goes only into the Authorization header of the
// requests that need it, never into a debug line or a file.

#include <QString>
#include <QStringList>

// Login state, from the login reply (loginUserName is in globals.h).
extern int loginRole;            // "role"; 0 when the reply has none
extern QString loginMobile;      // "mobile"
extern QString loginToken;       // "login_token"; sent as "Bearer <token>"
extern bool webLoginSucceeded;   // false after every login outcome but success

// Upgrade information, from the "upgrade" element of the model list.
// modelDate, upgradeInfoUrl and upgradeVersionText are also named
// newestModelDate, updateInfoUrl and latestVersionText.
extern QString modelDate;            // "modeldate": date of the newest model data
extern QString upgradeInfoUrl;       // "updateinfo"
extern QString upgradePackageUrl;    // "updateurl"
extern QString upgradeVersionText;   // "newversion" / 10 with one decimal ("1.5")
extern QString repairEventDate;      // "repairevent": start of the next ex-rights request
extern QStringList announcementLines; // "announce" split at "|", empty parts kept
extern bool popupEnabled;            // "popmsg" = flag|id|url, taken only with three parts
extern QString popupId;
extern QString popupUrl;

// A link to the web site (Server/site) that logs the browser in with the
// login token and then goes to path. It carries the token: never log it.
QString buildTokenLoginUrl(const QString &path);
