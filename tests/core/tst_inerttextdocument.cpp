#include "testmain.h"

#include "fileusewatch.h"
#include "inerttextdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QToolTip>

#include <memory>

namespace {

// Laid out and painted, as a widget shows it.
void showDocument(QTextDocument &doc)
{
    doc.setTextWidth(400);
    QImage canvas(doc.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    QPainter painter(&canvas);
    doc.drawContents(&painter);
}

// The sizes the document gives its pictures when it lays them out.
QList<QSize> imageSizes(QTextDocument &doc)
{
    QList<QSize> sizes;
    QTextObjectInterface *images = doc.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isImageFormat())
                sizes << images->intrinsicSize(&doc, f.position(), f.charFormat()).toSize();
        }
    }
    return sizes;
}

} // namespace

class InertTextDocumentTest : public QObject
{
    Q_OBJECT
private slots:
    // HTML from outside names a picture or a style sheet of this machine in
    // every way HTML can; the inert document opens none of them, and a
    // picture it shows is the blank 1×1. The rows on a plain document show
    // the watch sees what a document reads.
    void readsNothingItNames_data()
    {
        QTest::addColumn<QString>("html"); // %1: a folder with secret.png and secret.css, the document's base
        QTest::addColumn<bool>("inert");
        QTest::addColumn<QStringList>("used");
        const QStringList none;
        const QStringList picture{QStringLiteral("secret.png")};
        const QStringList sheet{QStringLiteral("secret.css")};
        const QString image = QStringLiteral("<p>前<img src=\"%1\">后</p>");
        const QString link = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                                            "<body><p>正文</p></body></html>");
        const QString table = QStringLiteral("<table background=\"%1\"><tr><td>格</td></tr></table>");
        const QString body = QStringLiteral("<body background=\"%1\"><p>正文</p></body>");
        const struct
        {
            const char *name;
            QString html;
            QStringList read;
        } forms[] = {
            {"image by file address", image.arg("file://%1/secret.png"), picture},
            {"image by local path", image.arg("%1/secret.png"), picture},
            {"image by relative name", image.arg("secret.png"), picture},
            {"style sheet by file address", link.arg("file://%1/secret.css"), sheet},
            {"style sheet by relative name", link.arg("secret.css"), sheet},
            {"table background by file address", table.arg("file://%1/secret.png"), picture},
            {"body background by relative name", body.arg("secret.png"), picture},
        };
        for (const auto &form : forms) {
            QTest::addRow("%s", form.name) << form.html << true << none;
            QTest::addRow("plain document: %s", form.name) << form.html << false << form.read;
        }
    }
    void readsNothingItNames()
    {
        QFETCH(QString, html);
        QFETCH(bool, inert);
        QFETCH(QStringList, used);
        QTemporaryDir dir;
        QVERIFY(OutsideHtml::writeSecrets(dir.path()));
        FileUseWatch watch(dir.path());
        QVERIFY(watch.isValid());

        std::unique_ptr<QTextDocument> doc(inert ? new InertTextDocument : new QTextDocument);
        doc->setBaseUrl(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
        doc->setHtml(QString(html).replace(QLatin1String("%1"), dir.path()));
        showDocument(*doc);
        QCOMPARE(watch.used(), used);
        QVERIFY(!doc->toPlainText().isEmpty());
        // The 8×8 picture as read, the blank 1×1 where nothing is.
        for (const QSize &size : imageSizes(*doc))
            QCOMPARE(size, inert ? QSize(1, 1) : QSize(8, 8));
    }

    // A share's name is answered blank like any other: nothing dials it.
    void answersEveryNameBlank()
    {
        InertTextDocument doc;
        doc.setHtml(QStringLiteral("<img src=\"//host.invalid/share/secret.png\"><img src=\"\\\\host.invalid\\share\\a.png\">"
                                   "<img src=\"https://site.test/a.png\"><img src=\"qrc:/nothing.png\">"));
        showDocument(doc);
        const QList<QSize> sizes = imageSizes(doc);
        QCOMPARE(sizes.size(), 4);
        for (const QSize &size : sizes)
            QCOMPARE(size, QSize(1, 1));
        QCOMPARE(InertTextDocument::blankResource(QTextDocument::StyleSheetResource).toByteArray(), QByteArray(""));
        QVERIFY(!InertTextDocument::blankResource(QTextDocument::UserResource).isNull());
    }

    // A tip shows outside words as they are and loads nothing they name.
    void plainToolTip_data()
    {
        QTest::addColumn<QString>("text"); // %1: a folder with secret.png
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("image in a name") << "同步失败：<img src=\"file://%1/secret.png\">浦发银行" << false;
        QTest::newRow("markup alone") << "<b>粗</b>" << false;
        QTest::newRow("two lines with markup") << "策略池：<img src=\"%1/secret.png\">\n点击重试" << false;
        QTest::newRow("a comparison, not markup") << "1 < 2 > 0" << true;
        QTest::newRow("two plain lines") << "同步失败：超时\n点击策略池可重试" << true;
    }
    void plainToolTip()
    {
        QFETCH(QString, text);
        QFETCH(bool, unchanged);
        QTemporaryDir dir;
        QVERIFY(OutsideHtml::writeSecrets(dir.path()));
        text.replace(QLatin1String("%1"), dir.path());
        const QString tip = ::plainToolTip(text);
        if (unchanged)
            QCOMPARE(tip, text);
        // The words a tip shows, read as Qt reads a tip.
        if (Qt::mightBeRichText(tip)) {
            InertTextDocument shown;
            shown.setHtml(tip);
            QCOMPARE(shown.toPlainText(), text);
        } else {
            QCOMPARE(tip, text);
        }
        FileUseWatch watch(dir.path());
        QVERIFY(watch.isValid());
        QToolTip::showText(QPoint(100, 100), tip);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(watch.used(), QStringList());
        QToolTip::hideText();
        // The watch sees a tip that reads the picture.
        if (text.contains(QLatin1String("<img"))) {
            QToolTip::showText(QPoint(120, 120), text);
            QCOMPARE(watch.used(), QStringList{QStringLiteral("secret.png")});
            QToolTip::hideText();
        }
    }
};
KELVANE_TEST(InertTextDocumentTest)

#include "tst_inerttextdocument.moc"
