// What outside HTML costs to read and lay out before its first paint, as the
// pop-up and the note editor show it: pages nested past any real one, in the
// bounded form, beside the page as written where that still ends in seconds.

#include "bench.h"

#include "inerttextdocument.h"
#include "outsidehtml.h"

#include <QImage>
#include <QPainter>

namespace {

QString nestedTables(int depth)
{
    QString html;
    for (int i = 1; i <= depth; ++i)
        html += QStringLiteral("<table border=\"1\"><tr><td>第%1层 ").arg(i);
    html += QStringLiteral("正文");
    for (int i = depth; i >= 1; --i)
        html += QStringLiteral("</td><td>右%1</td></tr></table>").arg(i);
    return html;
}

// Read, laid out 600 pixels wide and painted once.
void firstPaint(const QString &html)
{
    InertTextDocument doc;
    doc.setHtml(html);
    doc.setTextWidth(600);
    QImage canvas(600, 480, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    doc.drawContents(&painter, QRectF(0, 0, 600, 480));
}

void report(const QString &what, const QString &html, int runs)
{
    const Bench::Timing t = Bench::measure([&] { firstPaint(html); }, runs, 1);
    Bench::report(what, t.median, "ms", QStringLiteral("median of %1; fastest %2 ms").arg(runs).arg(t.fastest, 0, 'f', 1));
}

} // namespace

KELVANE_BENCH("outside.html")
{
    for (int depth : {3, 12, 14})
        report(QStringLiteral("first paint, %1 nested tables as written").arg(depth), nestedTables(depth), 3);
    for (int depth : {20, 25, 10000})
        report(QStringLiteral("first paint, %1 nested tables, bounded").arg(depth),
               boundedOutsideHtml(nestedTables(depth)), 3);
    const QString deepBold = QStringLiteral("<b>").repeated(10000) + QStringLiteral("正文");
    report(QStringLiteral("first paint, 10000 nested <b>, bounded"), boundedOutsideHtml(deepBold), 3);
    const Bench::Timing bound = Bench::measure([&] { boundedOutsideHtml(deepBold); }, 5, 1);
    Bench::report(QStringLiteral("boundedOutsideHtml, 10000 nested <b>"), bound.median, "ms", QStringLiteral("median of 5"));
    // Size, not nesting: text inside tables at the limit is laid out once per
    // level (about twice, each), and 1 MB of tables at the limit.
    QString inner = nestedTables(kOutsideTableDepth);
    inner.replace(QStringLiteral("正文"), QStringLiteral("正文 ").repeated(100 * 1024 / 6));
    report(QStringLiteral("first paint, %1 nested tables around 100 KB of text").arg(kOutsideTableDepth),
           boundedOutsideHtml(inner), 1);
    const QString wide = boundedOutsideHtml(nestedTables(kOutsideTableDepth)).repeated(1024 * 1024 / 400);
    report(QStringLiteral("first paint, about 1 MB of %1-deep tables side by side").arg(kOutsideTableDepth),
           boundedOutsideHtml(wide), 1);
}
