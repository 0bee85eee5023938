#include "webapistate.h"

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
