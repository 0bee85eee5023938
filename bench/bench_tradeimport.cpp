/*
 * Times reading a broker's trade export, from raw bytes to import lines. The text is generated and
 * encoded once, outside the timing; each pass then decodes and parses it. It runs in UTF-8 and in
 * GB18030 from the same text, so the two figures differ by the decoding.
 */
#include "bench.h"

#include "tradeimport.h"

#include <QTextCodec>

namespace {

// A 同花顺 export of 20,000 fills: 200 stocks over 20 days, partial fills
// in shared minutes, tab separated with an empty cell.
QString thsExport()
{
    QString text = QStringLiteral("成交日期\t成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价\t合同编号\t成交金额\r\n");
    for (int i = 0; i < 20000; ++i) {
        const int stock = i % 200;
        // 1,000 fills go to each day and lie 7 seconds apart from 9:30:00, so the last is at
        // 11:26:33. Fill 1201 is stock 1 on day 2 at 09:53:27.
        const int day = 1 + (i / 1000) % 20;
        const int second = 9 * 3600 + 30 * 60 + (i % 1000) * 7;
        // Each arg fills the lowest mark still left, so the calls must keep the order %1 to %9.
        // The double tab is the empty contract number cell.
        text += QStringLiteral("202403%1\t%2:%3:%4\t%5\t股票%6\t%7\t%8\t%9\t\t1000.00\r\n")
                    .arg(day, 2, 10, QLatin1Char('0'))
                    .arg(second / 3600, 2, 10, QLatin1Char('0'))
                    .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                    .arg(600000 + stock)
                    .arg(stock)
                    .arg(i % 3 ? QStringLiteral("证券买入") : QStringLiteral("证券卖出"))
                    .arg(100 * (1 + i % 5))
                    .arg(10.0 + (i % 97) / 100.0, 0, 'f', 2);
    }
    return text;
}

} // namespace

KELVANE_BENCH("pools.tradeimport")
{
    const QString text = thsExport();
    const QByteArray utf8 = text.toUtf8();
    int lines = 0;
    const Bench::Timing timing = Bench::measure([&] { lines = parseThsTradeRecords(decodeTradeFile(utf8)).size(); },
                                                15, 2);
    Bench::report(QStringLiteral("20000-line 同花顺 export decoded, parsed and booked (UTF-8)"), timing.median,
                  QStringLiteral("ms"),
                  QStringLiteral("median; fastest %1 ms, %2 import lines, goal <= 50 ms")
                      .arg(timing.fastest, 0, 'f', 1)
                      .arg(lines));
    // decodeTradeFile is given just the bytes in both cases, with no hint of the encoding.
    const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(text);
    const Bench::Timing gbTiming =
        Bench::measure([&] { lines = parseThsTradeRecords(decodeTradeFile(gb)).size(); }, 15, 2);
    Bench::report(QStringLiteral("the same export in GB18030"), gbTiming.median, QStringLiteral("ms"),
                  QStringLiteral("median; fastest %1 ms").arg(gbTiming.fastest, 0, 'f', 1));
}
