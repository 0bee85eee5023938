#include "testmain.h"

#include "configpage.h"
#include "fileusewatch.h"
#include "pasteprobe.h"

#include <QTextEdit>

// The chat's input box sends plain text and takes plain text: a copy from a
// web page pasted into it gives its words and opens nothing its HTML names.
class ChatInputPasteTest : public QObject
{
    Q_OBJECT
private slots:
    void pageCopyGivesWordsAndReadsNothing()
    {
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        ConfigPage page;
        page.show();
        const PasteProbe::Result result = PasteProbe::paste(page.chatInput, scene);
        QVERIFY2(result.used.isEmpty(), qPrintable(QStringLiteral("read: ") + result.used.join(QLatin1Char(' '))));
        QCOMPARE(result.text, PasteProbe::copiedWords());
    }
};

KELVANE_TEST(ChatInputPasteTest)
#include "tst_chatpaste.moc"
