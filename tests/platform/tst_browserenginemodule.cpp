#include "testmain.h"

#include "browserbackend.h"
#include "browserbackendfactory.h"
#include "debugcapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The engine module is looked for only when a view asks; whatever keeps it
// from loading ends in the placeholder with the reason logged, once.
class BrowserEngineModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void fallsBackToPlaceholder_data()
    {
        QTest::addColumn<QString>("module"); // file name in a temporary folder, or a path from the program
        QTest::addColumn<QByteArray>("content"); // written to the file, unless empty
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "kelvane_webengine" << QByteArray() << "was not loaded";
        QTest::newRow("not a library") << "kelvane_webengine.so" << QByteArray("not an ELF file\n") << "was not loaded";
        QTest::newRow("a library without the entry") << "@" KELVANE_FAKE_STOCK_DLL << QByteArray() << "has no entry";
    }
    void fallsBackToPlaceholder()
    {
        QFETCH(QString, module);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(module);
        if (module.startsWith(QLatin1Char('@')))
            path = QDir(QCoreApplication::applicationDirPath()).filePath(module.mid(1));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        DebugCapture log;
        ScopedBrowserBackendFactory scope(browserEngineModuleFactory(path));
        QCOMPARE(log.lines().size(), 0); // nothing loaded before a view asks
        std::unique_ptr<BrowserBackend> first(createBrowserBackend(nullptr));
        QCOMPARE(first->metaObject()->className(), "NullBrowserBackend");
        QVERIFY2(log.contains(reason), qPrintable(log.lines().join(QLatin1Char('\n'))));
        std::unique_ptr<BrowserBackend> second(createBrowserBackend(nullptr));
        QCOMPARE(second->metaObject()->className(), "NullBrowserBackend");
        QCOMPARE(log.lines().size(), 1);
    }
};

KELVANE_TEST(BrowserEngineModuleTest)
#include "tst_browserenginemodule.moc"
