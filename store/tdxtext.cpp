/*
 * Turns outside text into something that fits one field of a line file, and cuts text into lines
 * again.
 */
#include "tdxtext.h"

#include <QTextCodec>

QTextCodec *gbkCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    Q_ASSERT(codec);
    return codec;
}

QString tdxSafeText(const QString &text)
{
    QString out = text;
    // The pair goes first so that "a\r\nb" gives one blank, "a b", not two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QChar(0x2028), QLatin1Char(' '));
    out.replace(QChar(0x2029), QLatin1Char(' '));
    out.replace(QLatin1Char('|'), QLatin1Char('/'));
    return out;
}

QStringList splitTextLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\n" splits into "a" and an empty entry, which goes; empty text gives an empty list.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}
