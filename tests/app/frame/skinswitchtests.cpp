#include "framefixture.h"

#include "chartview.h"
#include "configpage.h"
#include "daybars.h"
#include "detachedpagewindow.h"
#include "embeddednavchartpanel.h"
#include "infobarwidget.h"
#include "skinsheet.h"
#include "marketchartwindow.h"
#include "marketpage.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "startup.h"
#include "smoothradiobutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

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

// The colours written in a text: #rgb, #rrggbb and #aarrggbb.
QSet<QRgb> coloursIn(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3})\\b"));
    QSet<QRgb> out;
    auto it = hex.globalMatch(text);
    while (it.hasNext()) {
        const QColor c(it.next().captured(0));
        if (c.isValid())
            out.insert(c.rgb());
    }
    return out;
}

// A widget's place that another window built the same way shares: each
// step its name (or class) and its rank among the siblings of that name.
QString placeOf(const QWidget *w)
{
    QStringList parts;
    for (const QObject *o = w; o; o = o->parent()) {
        const QString name = o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
        int rank = 0;
        if (const QObject *parent = o->parent()) {
            for (const QObject *sibling : parent->children()) {
                if (sibling == o)
                    break;
                const QString other = sibling->objectName().isEmpty()
                                          ? QString::fromLatin1(sibling->metaObject()->className())
                                          : sibling->objectName();
                if (other == name)
                    ++rank;
            }
        }
        parts.prepend(QStringLiteral("%1[%2]").arg(name).arg(rank));
    }
    return parts.join(QLatin1Char('/'));
}

// The colours each widget of the window shows of its own: its style
// sheet, a label's rich text, a radio button's colours and the texts of a
// chart's information bar.
using WindowColours = QHash<QString, QSet<QRgb>>;

WindowColours coloursOf(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowColours out;
    QList<QWidget *> all = window->findChildren<QWidget *>();
    all.prepend(window);
    for (QWidget *w : qAsConst(all)) {
        QSet<QRgb> colours = coloursIn(w->styleSheet());
        if (auto *label = qobject_cast<QLabel *>(w))
            colours += coloursIn(label->text());
        if (auto *radio = qobject_cast<SmoothRadioButton *>(w))
            colours += QSet<QRgb>{radio->textColor.rgb(), radio->fillColor.rgb()};
        if (auto *bar = qobject_cast<InfoBarWidget *>(w)) {
            for (const InfoBarSegment &segment : bar->segments())
                colours.insert(segment.color.rgb());
        }
        if (!colours.isEmpty())
            out[placeOf(w)] += colours;
    }
    return out;
}

// A window started in the skin, as the program starts in the skin it saved.
MainWindow &buildInSkin(FrameFixture &f, int skin)
{
    tradeSettings->setValue(QStringLiteral("Setup/skin"), QString::number(skin));
    skinIndex = skin;
    applyStartupSkin();
    return f.buildShown(QSize(1280, 800));
}

// The state the check looks at: every page once in front, relation links
// built, the update button after an update and a stock on the market
// page's chart.
void prepareWindow(MainWindow &w, QTabWidget *tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
    }
    auto *market = qobject_cast<MarketPage *>(w.pageForKey(QStringLiteral("market")));
    tabs->setCurrentWidget(market);
    market->rebuildLinkButtons(QStringLiteral("新能源车+储能+固态电池"), &market->conceptLinkHost);
    market->showDataUpdated();
    if (ChartView *view = market->embeddedChartPanel() ? market->embeddedChartPanel()->view() : nullptr) {
        view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        view->showBarsNow(QStringLiteral("600000"), 5, TestSupport::risingDayBars(60));
    }
    QApplication::processEvents();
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

    // After each switch, from each skin to each other, every widget shows
    // the colours a window built in the new skin shows, none it had in the
    // old one: not the widgets built before the switch (the relation links,
    // the chart's information bar) nor those marked since (the update button
    // after an update).
    void noColourOfTheOldSkinLeft()
    {
        initSkinStyleSheets();
        // What each skin's own window shows, built in that skin.
        WindowColours fresh[3];
        for (int skin : {0, 1, 2}) {
            FrameFixture f(true);
            MainWindow &w = buildInSkin(f, skin);
            QCOMPARE(skinIndex, skin);
            prepareWindow(w, f.tabs());
            fresh[skin] = coloursOf(&w);
            QVERIFY(!fresh[skin].isEmpty());
        }

        FrameFixture f(true);
        MainWindow &w = buildInSkin(f, 1);
        QCOMPARE(skinIndex, 1);
        prepareWindow(w, f.tabs());
        auto *group = w.findChild<ConfigPage *>()->findChild<QButtonGroup *>(QStringLiteral("skinGroup"));
        QVERIFY(group);
        QStringList faults;
        // Every ordered pair of skins once.
        for (int skin : {0, 2, 1, 2, 0, 1}) {
            const int before = skinIndex;
            group->button(skin)->click();
            QCOMPARE(skinIndex, skin);
            QApplication::processEvents();
            const WindowColours now = coloursOf(&w);
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const QSet<QRgb> built = fresh[skin].value(it.key());
                const QSet<QRgb> old = fresh[before].value(it.key()) - built;
                for (QRgb c : it.value()) {
                    if (old.contains(c))
                        faults << QStringLiteral("%1 -> %2: %3 keeps %4").arg(before).arg(skin).arg(it.key(), QColor(c).name());
                }
            }
        }
        tradeSettings->remove(QStringLiteral("Setup/skin"));
        for (const QString &fault : qAsConst(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 old colours left (listed above)").arg(faults.size())));
    }
};

KELVANE_TEST(SkinSwitchTest)
#include "skinswitchtests.moc"
