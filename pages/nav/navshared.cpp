/*
 * Holds the values shared with the settings page, zero or false until set elsewhere, and tests an
 * address for its http or https scheme.
 */
#include "navshared.h"

#include <QRegularExpression>

int plugStyle = 0;
bool customWeb1Changed = false;
bool customWeb2Changed = false;
bool customWeb3Changed = false;

bool isHttpUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    return scheme.match(trimmed).hasMatch();
}
