#include "testmain.h"

#include "deephtml.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include <iterator>
#include <memory>

using DeepHtml::nestedTables;
using DeepHtml::tableDepth;
using DeepHtml::words;

namespace {

// How deep the elements of HTML written by boundedOutsideHtml nest: every
// element there is closed by an end tag, or has no children.
int elementDepth(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)[^<>]*?(/?)>"));
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2);
        if (!m.captured(1).isEmpty())
            --depth;
        else if (m.captured(3).isEmpty() && name != QLatin1String("br") && name != QLatin1String("img")
                 && name != QLatin1String("hr") && name != QLatin1String("meta"))
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

// What Qt's reader makes of the HTML, as HTML again.
QString readBack(const QString &html)
{
    InertTextDocument doc;
    doc.setHtml(html);
    return doc.toHtml();
}

} // namespace

class OutsideHtmlTest : public QObject
{
    Q_OBJECT
private slots:
    // Tables nested past any real page are read at most kOutsideTableDepth
    // deep, however the page writes them, and every word stays, in order;
    // a page within the limit keeps its tables as they are.
    void tablesNestAtMostTheLimit_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("depth");
        const QString twenty = nestedTables(20);
        QTest::newRow("3 levels") << nestedTables(3) << 3;
        QTest::newRow("at the limit") << nestedTables(kOutsideTableDepth) << kOutsideTableDepth;
        QTest::newRow("20 levels") << twenty << kOutsideTableDepth;
        QTest::newRow("20 levels in capitals") << twenty.toUpper() << kOutsideTableDepth;
        QTest::newRow("20 levels, spaces in the tags")
            << QString(twenty).replace(QLatin1String("<t"), QLatin1String("< t")) << kOutsideTableDepth;
        QTest::newRow("20 levels, names in quotes")
            << QString(twenty).replace(QLatin1String("<table "), QLatin1String("<\"table\" ")) << kOutsideTableDepth;
        QTest::newRow("20 levels without end tags")
            << QStringLiteral("<table><tr><td>层 ").repeated(20) + QStringLiteral("正文") << kOutsideTableDepth;
        // Qt lays such tables each into the last cell of the one before.
        QTest::newRow("20 levels, each outside the cells of the one before")
            << QStringLiteral("<table><tr><td>格</td></tr><tbody>层 ").repeated(20) + QStringLiteral("正文") << 1;
    }
    void tablesNestAtMostTheLimit()
    {
        QFETCH(QString, html);
        QFETCH(int, depth);
        InertTextDocument original;
        original.setHtml(html);
        InertTextDocument bounded;
        bounded.setHtml(boundedOutsideHtml(html));
        QCOMPARE(tableDepth(bounded), depth);
        QVERIFY(words(bounded).contains(QStringLiteral("正文")));
        QCOMPARE(words(bounded), words(original));
    }

    // The tables of a page keep within a fixed layout work, each level about
    // doubling what its text costs: a nest around a long text keeps only its
    // inner levels, and past a number of nests the later ones are laid out as
    // text. The words all stay. A nest around a short text keeps its levels.
    void tablesKeepWithinAFixedLayoutWork()
    {
        const QString nest = nestedTables(kOutsideTableDepth);
        const QString longText = QString(nest).replace(QStringLiteral("正文"), QStringLiteral("正文 ").repeated(20000));
        const QString manyNests = nest.repeated(2000);
        for (const QString &html : {longText, manyNests}) {
            InertTextDocument bounded;
            bounded.setHtml(boundedOutsideHtml(html));
            InertTextDocument asWritten;
            asWritten.setHtml(html);
            QCOMPARE(words(bounded), words(asWritten));
            int tables = 0;
            for (QTextFrame *frame : bounded.rootFrame()->childFrames())
                tables += qobject_cast<QTextTable *>(frame) != nullptr;
            QVERIFY(tables >= 1);
            if (html == longText)
                QVERIFY(tableDepth(bounded) < kOutsideTableDepth);
            else
                QVERIFY(tables < 2000);
        }
    }

    // Nesting of any kind past any real page is cut at kOutsideHtmlDepth
    // elements, the limit of the reader's time; the text stays. (Qt's reader
    // takes seconds for 10,000 levels: here only the bounded form is read.)
    void elementsNestAtMostTheLimit_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::newRow("bold") << "<b>" << "</b>";
        QTest::newRow("blocks") << "<div>" << "</div>";
        QTest::newRow("lists") << "<ul><li>" << "</li></ul>";
        QTest::newRow("tables") << "<table><tr><td>" << "</td></tr></table>";
        QTest::newRow("never closed") << "<span style=\"color:#ff0000\">" << "";
    }
    void elementsNestAtMostTheLimit()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        const QString html = open.repeated(10000) + QStringLiteral("正文") + close.repeated(10000)
                             + QStringLiteral("<p>结语</p>");
        const QString bounded = boundedOutsideHtml(html);
        QVERIFY(elementDepth(bounded) <= kOutsideHtmlDepth);
        InertTextDocument doc;
        doc.setHtml(bounded);
        QVERIFY(tableDepth(doc) <= kOutsideTableDepth);
        QVERIFY2(words(doc).startsWith(QStringLiteral("正文")), qPrintable(words(doc).left(40)));
        QVERIFY(words(doc).endsWith(QStringLiteral("结语")));
        // Past the limit there is nothing left to cut.
        QCOMPARE(boundedOutsideHtml(bounded), bounded);

        // The control: within the limits nothing is cut.
        const int depth = kOutsideTableDepth;
        const QString within = open.repeated(depth) + QStringLiteral("正文") + close.repeated(depth);
        QCOMPARE(readBack(boundedOutsideHtml(within)), readBack(within));
    }

    // A note this program wrote reads back exactly as it was.
    void aNoteWrittenHereReadsBackAsItWas()
    {
        QTextDocument note;
        QTextCursor c(&note);
        QTextCharFormat red;
        red.setForeground(QColor(QStringLiteral("#f23645")));
        red.setFontWeight(QFont::Bold);
        red.setFontPointSize(14);
        c.insertText(QStringLiteral("买点：放量突破 "), red);
        QTextCharFormat marked;
        marked.setBackground(QColor(QStringLiteral("#fff1a8")));
        c.insertText(QStringLiteral("\"压力位\" <10.5> & 止损"), marked);
        c.insertBlock();
        c.insertText(QStringLiteral("第二行") + QChar(QChar::LineSeparator) + QStringLiteral("同段换行"));
        c.insertList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("一"));
        c.insertBlock();
        c.insertText(QStringLiteral("二"));
        c.insertBlock(QTextBlockFormat());
        QTextTable *table = c.insertTable(2, 2);
        table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("格"));
        QTextCursor inner = table->cellAt(1, 1).firstCursorPosition();
        inner.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("内格"));
        c.movePosition(QTextCursor::End);
        c.insertImage(QStringLiteral("file:///notes/chart.png"));
        const QString html = note.toHtml();
        QCOMPARE(readBack(boundedOutsideHtml(html)), readBack(html));
    }

    // Pages as people write them: what Qt reads from the bounded form is what
    // it reads from the page. Comments, the doctype line and scripts are left
    // out.
    void pagesReadAsQtReadsThem_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("cells and rows left open")
            << "<table border=1><tr><td>甲<td>乙<tr><td>丙<th>丁</table><p>后</p>";
        QTest::newRow("a cell outside any table") << "<p>前</p><td>甲</td><td>乙</td><p>后</p>";
        QTest::newRow("a row outside any table") << "<tr><td>甲</td></tr>后";
        QTest::newRow("sections of a table") << "<table><thead><tr><th>头</th></tr></thead><tbody><tr><td>体"
                                                "</td></tr></tbody><caption>题</caption></table>";
        QTest::newRow("paragraphs left open") << "<p>一<p>二<p align=center>三";
        QTest::newRow("a paragraph closes the bold opened in the last")
            << "<p><b>粗<i>斜<p>后</b>仍";
        QTest::newRow("list items left open") << "<ul><li>一<li>二<ol><li>甲<li>乙</ol><li>三</ul>";
        QTest::newRow("definitions") << "<dl><dt>词<dd>义<dt>词二<dd>义二</dl>";
        QTest::newRow("a stray end tag") << "<b>粗</i>仍粗</b>不粗";
        QTest::newRow("quotes and markup in attributes")
            << "<p title='a\"b' style=\"color:#ff0000\">红</p><a href=\"x?a=1&amp;b=2\">链</a>"
               "<p title=\"<table><tr><td>\">字</p>";
        QTest::newRow("an attribute without a value") << "<table><tr><td nowrap>格</td></tr></table>";
        QTest::newRow("spaces in tags") << "< b >粗</b >";
        QTest::newRow("head and body")
            << "<html><head><title>题</title><style>p { color: red; }</style></head><body bgcolor=#ffffee>"
               "<p>字</p></body></html>";
        QTest::newRow("entities") << "&lt;table&gt; &amp; &nbsp; &#x4e2d;";
        QTest::newRow("empty elements") << "一<br/>二<img src='x.png'/>三<hr>四";
        QTest::newRow("a comment and a doctype")
            << "<!DOCTYPE html><!-- <table><tr><td> -->字<!-- 未完";
        QTest::newRow("a script") << "前<script>var s = '<table><tr><td>';</script>后";
        QTest::newRow("a lone <") << "1 < 2 和 3 > 2";
    }
    void pagesReadAsQtReadsThem()
    {
        QFETCH(QString, html);
        QString expected = html;
        expected.remove(QRegularExpression(QStringLiteral("<!--.*(-->|$)|<!DOCTYPE[^>]*>|<script>.*</script>"),
                                           QRegularExpression::InvertedGreedinessOption));
        QCOMPARE(readBack(boundedOutsideHtml(html)), readBack(expected));
    }

    // Random tag soup, deep and malformed: Qt reads the bounded form with
    // its tables at most kOutsideTableDepth deep (it adds no table of its
    // own), the form nests at most kOutsideHtmlDepth, and bounding it again
    // changes nothing.
    void randomTagSoupStaysWithinTheLimits()
    {
        const char *const names[] = {"table", "tr", "td", "th", "thead", "tbody", "caption", "p",  "li",
                                     "ul",    "dl", "dt", "dd", "b",     "div",   "span",    "br", "img"};
        QRandomGenerator random(138);
        for (int round = 0; round < 300; ++round) {
            QString html;
            const int tags = random.bounded(50, 600);
            for (int i = 0; i < tags; ++i) {
                const QString name = QLatin1String(names[random.bounded(int(std::size(names)))]);
                switch (random.bounded(5)) {
                case 0:
                    html += QStringLiteral("</") + name + QLatin1Char('>');
                    break;
                case 1:
                    html += QStringLiteral("字");
                    Q_FALLTHROUGH();
                default:
                    html += QLatin1Char('<') + name + QLatin1Char('>');
                }
            }
            const QString bounded = boundedOutsideHtml(html);
            InertTextDocument doc;
            doc.setHtml(bounded);
            QVERIFY2(tableDepth(doc) <= kOutsideTableDepth, qPrintable(html));
            QVERIFY2(elementDepth(bounded) <= kOutsideHtmlDepth, qPrintable(html));
            QCOMPARE(boundedOutsideHtml(bounded), bounded);
        }
    }

    // At a UI scale above 1 Qt looks on disk for an "@2x" file of every
    // picture before it asks the document for it; a document of outside HTML
    // never does, at any scale. The plain document shows the lookup.
    void picturesAreNotLookedForOnDisk_data()
    {
        QTest::addColumn<bool>("inert");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<bool>("lookedFor");
        QTest::newRow("scale 2") << true << 2.0 << false;
        QTest::newRow("scale 1") << true << 1.0 << false;
        QTest::newRow("plain document, scale 2") << false << 2.0 << true;
        QTest::newRow("plain document, scale 1") << false << 1.0 << false;
    }
    void picturesAreNotLookedForOnDisk()
    {
        QFETCH(bool, inert);
        QFETCH(qreal, dpr);
        QFETCH(bool, lookedFor);
        QTemporaryDir dir;
        std::unique_ptr<QTextDocument> doc(inert ? new InertTextDocument : new QTextDocument);
        doc->setHtml(QStringLiteral("<p>前") + DeepHtml::picture(dir.path()) + QStringLiteral("后</p>"));
        const int red = DeepHtml::redPixels(doc.get(), dir.path(), dpr);
        QVERIFY(red >= 0);
        QCOMPARE(red > 0, lookedFor);
        // The picture keeps its place and its name.
        QVERIFY(doc->toHtml().contains(dir.path() + QStringLiteral("/secret.png")));
    }
};

KELVANE_TEST(OutsideHtmlTest)

#include "tst_outsidehtml.moc"
