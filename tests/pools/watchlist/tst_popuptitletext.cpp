#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"

#include <QLabel>

using namespace WatchlistTest;

// The pop-up's footer names the pool by its file's name, which a file placed
// in the folder by hand may fill with markup ("qrfav_<b>x.blk"): it shows as
// written, never rendered as rich text.
class PopupTitleTextTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    void cleanup() { unpinClocks(); }

    void thePoolNameShowsAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a bold tag") << QStringLiteral("<b>x");
        QTest::newRow("an image") << QStringLiteral("<img src=a.png>");
        QTest::newRow("control: plain name") << QStringLiteral("短线");
    }
    void thePoolNameShowsAsWritten()
    {
        QFETCH(QString, name);
        ActiveFavoriteSidePopup popup;
        popup.resize(300, 300);
        popup.setPool(QStringLiteral("qrfav_") + name, name);
        auto *title = popup.findChild<QLabel *>(QStringLiteral("activeFavoriteSideTitle"));
        QVERIFY(title);
        const QString shown = QStringLiteral("当前股票池  ") + name;
        QCOMPARE(title->text(), shown);
        // Rendered as markup the tag takes no room, or an image's: the width
        // is that of the same text shown plain.
        QLabel plain;
        plain.setFont(title->font());
        plain.setAlignment(title->alignment());
        plain.setTextFormat(Qt::PlainText);
        plain.setText(shown);
        QCOMPARE(title->sizeHint().width(), plain.sizeHint().width());
    }
};

KELVANE_TEST(PopupTitleTextTest)

#include "tst_popuptitletext.moc"
