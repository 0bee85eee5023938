#include "stockcode.h"

namespace StockCode {

bool isSixDigits(const QString &code)
{
    if (code.size() != 6)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString marketPrefix(const QString &bareCode)
{
    return bareCode.startsWith(QLatin1Char('6')) ? QStringLiteral("SH") : QStringLiteral("SZ");
}

QString bare(const QString &code)
{
    QString c = code.trimmed();
    const int dot = c.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        c.truncate(dot);
    if (c.size() == 8 && c.at(0).isLetter() && c.at(1).isLetter())
        c = c.mid(2);
    return isSixDigits(c) ? c : QString();
}

QString withMarket(const QString &code)
{
    const QString c = code.trimmed();
    if (c.size() == 8) {
        const QString prefix = c.left(2).toUpper();
        if ((prefix == QLatin1String("SH") || prefix == QLatin1String("SZ")) && isSixDigits(c.mid(2)))
            return prefix + c.mid(2);
        return QString();
    }
    const QString digits = bare(c);
    return digits.isEmpty() ? QString() : marketPrefix(digits) + digits;
}

} // namespace StockCode
