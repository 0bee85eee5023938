#include "framefixture.h"

#include "chartview.h"
#include "configpage.h"
#include "detachedpagewindow.h"
#include "marketchartwindow.h"
#include "marketpage.h"
#include "skinsheets.h"
#include "smoothradiobutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPointer>

namespace {

// What every page paints in a skin: the text and fill of its radio buttons
// and the theme of its charts (0 dark, 1 light, 2 gray).
struct SkinLook
{
    int skin;
    const char *name;
    QColor radioText;
    QColor radioFill;
    int chartTheme;
};

const SkinLook looks[] = {
    {0, "象牙白", QColor("#404040"), QColor("#ffffff"), 1},
    {2, "淡雅深灰", QColor("#D4D4D4"), QColor("#252526"), 2},
    {1, "经典红黑", QColor("#E0E0E0"), QColor("#300000"), 0},
};

QString pathOf(const QWidget *w)
{
    QStringList parts;
    for (const QObject *o = w; o; o = o->parent())
        parts.prepend(o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
    return parts.join(QLatin1Char('/'));
}

} // namespace

// A skin switch from the settings page reaches every page that is built,
// shown or hidden, and every window that is open.
class SkinSwitchTest : public QObject
{
    Q_OBJECT
private slots:
    void everyPageFollowsTheSkin()
    {
        FrameFixture f;
        initSkinStyleSheets();
        MainWindow &w = f.buildShown(QSize(1280, 800));
        // Every page once in front, then the market page again: the others
        // are hidden at the switch.
        for (int i = 0; i < f.tabs()->count(); ++i) {
            f.tabs()->setCurrentIndex(i);
            QApplication::processEvents();
        }
        w.detachPage(QStringLiteral("nav"));
        QVERIFY(w.detachedWindow(QStringLiteral("nav")));
        f.tabs()->setCurrentWidget(w.pageForKey(QStringLiteral("market")));
        auto *market = qobject_cast<MarketPage *>(w.pageForKey(QStringLiteral("market")));
        QVERIFY(market);
        market->multiPeriodBox->setChecked(true);
        QPointer<MarketChartWindow> chartWindow = market->chartWindow();
        QVERIFY(chartWindow);

        auto *group = w.findChild<ConfigPage *>()->findChild<QButtonGroup *>(QStringLiteral("skinGroup"));
        QVERIFY(group);
        for (const SkinLook &look : looks) {
            group->button(look.skin)->click();
            QCOMPARE(skinIndex, look.skin);
            const char *skin = look.name;

            int radios = 0;
            int views = 0;
            for (QWidget *widget : QApplication::allWidgets()) {
                if (auto *radio = qobject_cast<SmoothRadioButton *>(widget)) {
                    ++radios;
                    QVERIFY2(radio->textColor == look.radioText,
                             qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(skin), pathOf(radio))));
                    QVERIFY2(radio->fillColor == look.radioFill,
                             qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(skin), pathOf(radio))));
                }
                if (auto *view = qobject_cast<ChartView *>(widget)) {
                    ++views;
                    QVERIFY2(view->theme() == look.chartTheme,
                             qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(skin), view->viewId())));
                }
            }
            // The training room's, the market page's, the trading page's
            // and the 涨停 tab's radios; the room's two charts, the market
            // panel's and the 多周期 window's.
            QVERIFY(radios >= 13);
            QVERIFY(views >= 4);

            // The room's charts as its own table has them.
            const QColor roomBackground = look.skin == 0   ? QColor("#ffffff")
                                          : look.skin == 2 ? QColor(0, 0, 0, 0)
                                                           : QColor("#000000");
            for (const QString &id : {QStringLiteral("history_main"), QStringLiteral("history_sub")}) {
                ChartView *view = nullptr;
                for (ChartView *v : w.pageForKey(QStringLiteral("stone"))->findChildren<ChartView *>())
                    view = v->viewId() == id ? v : view;
                QVERIFY2(view, qPrintable(id));
                QCOMPARE(view->chartBackground(), roomBackground);
            }
            const QColor windowBackground = look.skin == 0   ? QColor("#ffffff")
                                            : look.skin == 2 ? QColor("#151515")
                                                             : QColor("#000000");
            QCOMPARE(w.detachedWindow(QStringLiteral("nav"))->background(), windowBackground);
        }
        QVERIFY(chartWindow);
        market->multiPeriodBox->setChecked(false);
    }
};

KELVANE_TEST(SkinSwitchTest)
#include "skinswitchtests.moc"
