/*
 * Reads stock codes out of text written in several styles and settles which exchange they belong
 * to. bare() strips the marks down to six digits, exchangeOf() judges by the first digit, and
 * exchangeNamedBeside() reads the mark written next to the digits. marketNamed, tableCode and
 * namesOtherExchange weigh those two answers against each other. Nothing is stored between calls,
 * and a text that cannot be read gives an empty string or false.
 */
#include "stockcode.h"

namespace StockCode {

bool isSixDigits(const QString &code)
{
    if (code.size() != 6)
        return false;
    // Compares with ASCII on purpose: QChar::isDigit() would also accept digits of other scripts.
    for (const QChar c : code) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString marketPrefix(const QString &bareCode)
{
    // The argument is not checked, and even an empty text gives "SZ", so withMarket calls this
    // only once bare() has found digits.
    return bareCode.startsWith(QLatin1Char('6')) ? QStringLiteral("SH") : QStringLiteral("SZ");
}

QString bare(const QString &code)
{
    QString c = code.trimmed();
    const int dot = c.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        c.truncate(dot);
    // Which letters they are is not checked here: "XY600000" gives 600000, and tableCode refuses
    // it later for its unknown mark.
    if (c.size() == 8 && c.at(0).isLetter() && c.at(1).isLetter())
        c = c.mid(2);
    return isSixDigits(c) ? c : QString();
}

QString exchangeOf(const QString &bareCode)
{
    if (!isSixDigits(bareCode))
        return QString();
    switch (bareCode.at(0).unicode()) {
    case '6':
    case '9':
        return QStringLiteral("SH");
    case '0':
    case '2':
    case '3':
        return QStringLiteral("SZ");
    default:
        return QString();
    }
}

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A blank or an ASCII mark such as "#", "." or ":".
bool isSeparator(QChar c)
{
    // Characters beyond ASCII are no separators, so a Chinese character between mark and digits
    // ends the search.
    return c.unicode() < 128 && !isAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString exchangeOfLetters(const QString &letters)
{
    const QString upper = letters.toUpper();
    if (upper == QLatin1String("SH") || upper == QLatin1String("SS"))
        return QStringLiteral("SH");
    // exchangeOf never answers "BJ", so tableCode gives no stock for a code marked with it.
    if (upper == QLatin1String("SZ") || upper == QLatin1String("BJ"))
        return upper;
    return QString();
}

} // namespace

QString exchangeNamedBeside(const QString &text, int digitsAt)
{
    if (digitsAt < 0 || digitsAt + 6 > text.size())
        return QString();
    // A 通达信 block line: the market digit and the code.
    if (text.size() == 7 && digitsAt == 1 && isSixDigits(text.mid(1))) {
        if (text.at(0) == QLatin1Char('1'))
            return QStringLiteral("SH");
        if (text.at(0) == QLatin1Char('0'))
            return QStringLiteral("SZ");
        // Seven characters leave no room for a two-letter mark, so the search below could add
        // nothing.
        return QString();
    }
    // Two letters that stand as a word of their own, separators such as
    // "#", "." or a blank between them and the digits.
    int end = digitsAt;
    while (end > 0 && isSeparator(text.at(end - 1)))
        --end;
    // The letter before the pair is checked too: "SH#600000" names SH, but "ASH600000" does not.
    if (end >= 2 && isAsciiLetter(text.at(end - 1)) && isAsciiLetter(text.at(end - 2))
        && (end == 2 || !isAsciiLetter(text.at(end - 3)))) {
        const QString named = exchangeOfLetters(text.mid(end - 2, 2));
        // A known prefix wins over a suffix; an unknown one, as in "AB600000.SH", leaves the
        // suffix to decide.
        if (!named.isEmpty())
            return named;
    }
    int start = digitsAt + 6;
    while (start < text.size() && isSeparator(text.at(start)))
        ++start;
    if (start + 2 <= text.size() && isAsciiLetter(text.at(start)) && isAsciiLetter(text.at(start + 1))
        && (start + 2 == text.size() || !isAsciiLetter(text.at(start + 2))))
        return exchangeOfLetters(text.mid(start, 2));
    return QString();
}

bool namesOtherExchange(const QString &text, int digitsAt)
{
    if (digitsAt < 0 || digitsAt + 6 > text.size())
        return false;
    const QString own = exchangeOf(text.mid(digitsAt, 6));
    // Digits of no judged exchange cannot contradict a mark, so "SH830799" gives false.
    if (own.isEmpty())
        return false;
    const QString named = exchangeNamedBeside(text, digitsAt);
    return !named.isEmpty() && named != own;
}

bool endsLongerNumber(const QString &text)
{
    // Only the character before the last six is looked at (index 1 in "16003001"); that those six
    // are digits is for the caller to know.
    const int at = text.size() - 6;
    if (at <= 0 || text.size() == 7)
        return false;
    const QChar before = text.at(at - 1);
    return before >= QLatin1Char('0') && before <= QLatin1Char('9');
}

QString marketNamed(const QString &code)
{
    const QString text = code.trimmed();
    const QString digits = bare(text);
    if (digits.isEmpty())
        return QString();
    const QString named = exchangeNamedBeside(text, text.indexOf(digits));
    // Only undecorated digits are judged by themselves; "XY600000" stays empty.
    return named.isEmpty() && text == digits ? exchangeOf(digits) : named;
}

QString tableCode(const QString &text)
{
    const QString t = text.trimmed();
    const QString digits = bare(t);
    // Bare digits pass without a market check, so "830799" comes back as it is.
    if (digits.isEmpty() || t == digits)
        return digits;
    const QString named = exchangeNamedBeside(t, t.indexOf(digits));
    return !named.isEmpty() && named == exchangeOf(digits) ? digits : QString();
}

QString withMarket(const QString &code)
{
    const QString c = code.trimmed();
    // Eight characters must be SH or SZ plus digits: "sh000001" keeps its SH, "BJ830799" gives an
    // empty text.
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
