/*
 * Tests ConfigPage as a whole: what it shows from tradeSettings and chartSettings, what its
 * controls write back, and which signals and prompts follow. The usual path is to store values or
 * set globals, build a page, act on its widgets, then read the settings, the spies and the
 * recorded prompts. Values have to be in place before the page is built, because it reads them
 * while building. The colour scheme dialog blocks its caller, so whenDialogOpens() is armed first
 * and works on it from a timer. Settings and globals are shared by all tests, and init() brings
 * them back to known values.
 */
#include "testmain.h"
#include "skinuse.h"

#include "blockedsettings.h"

#include "configpage.h"
#include "globals.h"
#include "klinecolorscheme.h"
#include "scriptedprompts.h"
#include "skinsheets.h"
#include "skinstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QBoxLayout>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Searches the whole page by caption, font and skin radios alike, so a caption has to be unique
// among them. Gives nullptr if there is none.
QRadioButton *radio(ConfigPage &page, const QString &text)
{
    for (QRadioButton *r : page.findChildren<QRadioButton *>())
        if (r->text() == text)
            return r;
    return nullptr;
}

QJsonArray storedSchemes()
{
    // Text that does not parse gives an empty array, so a size check also fails on a broken store.
    return QJsonDocument::fromJson(readSchemesJson()).array();
}

void storeSchemes(const QJsonArray &schemes, const QString &activeId)
{
    // Replaces the whole list, and has to run before the page is built so that the page finds it.
    // A null activeId removes the active key, which is different from storing an id that names no
    // scheme.
    chartSettings->setValue(colorSchemesJsonKey(), QJsonDocument(schemes).toJson(QJsonDocument::Compact));
    if (activeId.isNull())
        chartSettings->remove(activeColorSchemeIdKey());
    else
        chartSettings->setValue(activeColorSchemeIdKey(), activeId);
}

QJsonObject scheme(const QString &id, const QString &name, const QString &up = QStringLiteral("#112233"),
                   const QString &fill = QStringLiteral("#445566"))
{
    // Builds one entry in the stored form. The rising colour and the fill differ by default, so a
    // test can tell which of the two was used.
    return QJsonObject{{"id", id},         {"name", name},       {"upColor", up},
                       {"downColor", "#00ff00"}, {"upFill", true}, {"upFillColor", fill}};
}

// Looks up the row by the id kept under Qt::UserRole, not by the shown name, because the shown
// name may be a repaired form of the stored one. Gives -1 if the id is not listed.
int rowOf(const QListWidget *list, const QString &id)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toString() == id)
            return row;
    return -1;
}

// Runs work on the scheme dialog once it is open (polled from the dialog's
// own event loop).
void whenDialogOpens(const std::function<void(QDialog *)> &work)
{
    // Call this before the function that opens the dialog, since that one does not return until
    // the dialog is closed. The timer lives on the heap because this function returns long before
    // the first tick finds a dialog.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Another window or a dialog not yet on screen is skipped, and the next tick looks again.
        if (!dialog || !dialog->isVisible())
            return;
        // One call serves one dialog. The timer is stopped before work runs, because work may spin
        // the event loop, and it is freed with deleteLater() because this code runs inside its own
        // timeout signal.
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}

QPushButton *dialogButton(QDialog *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A message box takes the focus, as a real one does.
class FocusTakingPrompts : public ScriptedPrompts
{
public:
    // The widget that takes the focus while a message is shown; with nullptr the focus stays where
    // it is.
    QWidget *thief = nullptr;
    // Moves the focus and delivers the pending events before the call is recorded. A spin box that
    // loses the focus here can report the end of editing a second time while the first report is
    // still being handled.
    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        if (thief)
            thief->setFocus();
        QCoreApplication::processEvents();
        ScriptedPrompts::showMessage(parent, kind, title, text);
    }
};

} // namespace

// Works on globals that outlive a page. A test that changes one which init() does not set, such as
// the application's style sheet, has to put it back itself.
class ConfigPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        tradeSettings->clear();
        chartSettings->clear();
        // Undoes the scales that metricsByScale() publishes, which would otherwise change the
        // sizes of later pages.
        publishUiScale(1.0, 1.0);
        skinIndex = 1;
        fontSizeMode = 0;
        starMarketEnabled = 1;
        tipSoundEnabled = 0;
        tdxMarkSyncEnabled = false;
        lanLinkEnabled = false;
    }

    void buildingWritesNothing()
    {
        ScriptedPrompts prompts;
        ConfigPage page;
        // Only tradeSettings has to stay empty. chartSettings does get a write from building,
        // since a fresh file receives the default colour scheme.
        QVERIFY2(tradeSettings->allKeys().isEmpty(), qPrintable(tradeSettings->allKeys().join(',')));
        QVERIFY(prompts.calls().isEmpty());
        QCOMPARE(page.currentRow(), int(ConfigPage::LinkRow));
        QCOMPARE(page.navList->count(), 6);
        // A fresh file shows what the charts draw.
        QCOMPARE(page.watermarkOpacitySpin->value(), 22);
        // A size of 0 is shown as this word instead of a number.
        QCOMPARE(page.watermarkNameSizeSpin->text(), QStringLiteral("自动"));
        QVERIFY(radio(page, "正常")->isChecked());
        QVERIFY(radio(page, "经典红黑")->isChecked());
        for (int row = 0; row < page.navList->count(); ++row)
            QVERIFY(!page.navList->item(row)->icon().isNull());
    }

    void controlsWriteTheirKeys()
    {
        // One control action with the key it has to write. The value's type counts as well, as
        // some keys hold numbers or booleans and others hold digits as text.
        struct Case
        {
            const char *what;
            std::function<void(ConfigPage &)> act;
            const char *key;
            QVariant value;
        };
        const auto check = [](ConfigPage &p, const char *name, bool on) {
            // init() leaves each of these three settings opposite to the state its case asks for,
            // so setChecked() causes a real toggle.
            p.findChild<QCheckBox *>(QLatin1String(name))->setChecked(on);
        };
        const Case cases[] = {
            {"科创板 off", [&](ConfigPage &p) { check(p, "starBoardCheck", false); }, "Setup/openkc", QString("0")},
            {"同步通达信标签 on", [&](ConfigPage &p) { check(p, "tdxMarkCheck", true); }, "Setup/tdxmark", true},
            {"提示音 on", [&](ConfigPage &p) { check(p, "tipSoundCheck", true); }, "Setup/tipsound", QString("1")},
            {"pool limit", [](ConfigPage &p) { p.findChild<QSpinBox *>("poolLimitSpin")->setValue(250); },
             "Setup/FavoritePoolMaxLoadCount", 250},
            {"较大", [](ConfigPage &p) { radio(p, "较大")->click(); }, "Setup/fontsize", QString("1")},
            {"较小", [](ConfigPage &p) { radio(p, "较小")->click(); }, "Setup/fontsize", QString("3")},
            {"scale", [](ConfigPage &p) {
                 auto *spin = p.findChild<QDoubleSpinBox *>("scaleFactorSpin");
                 spin->setValue(1.2);
                 // setValue() does not emit editingFinished(), and the scale is saved on that
                 // signal, so the test emits it by hand.
                 emit spin->editingFinished();
             }, "Setup/scalefactor", 1.2},
            {"watermark code size", [](ConfigPage &p) { p.watermarkCodeSizeSpin->setValue(40); },
             "Setup/StockWatermarkCodeSize", 40},
        };
        for (const Case &c : cases) {
            // Each case gets an empty store and a new page, so the key it finds comes from its own
            // action.
            tradeSettings->clear();
            ScriptedPrompts prompts;
            ConfigPage page;
            c.act(page);
            const QVariant stored = tradeSettings->value(QLatin1String(c.key));
            // Comparing two QVariants may convert between types, so a number could pass for its
            // text. The type is therefore compared separately.
            QVERIFY2(stored == c.value, c.what);
            // Texts stay texts ("0" is not false).
            QCOMPARE(stored.type(), c.value.type());
        }
        // These three globals follow the control at once, unlike fontSizeMode, which waits for the
        // next start.
        QCOMPARE(int(starMarketEnabled), 0);
        QVERIFY(tdxMarkSyncEnabled);
        QCOMPARE(tipSoundEnabled, 1);
    }

    void watermarkChangeWritesAllFive()
    {
        ConfigPage page;
        // A change to one watermark control stores the whole group, so the other four keys get the
        // values the page is showing, with 0 for the automatic sizes.
        page.watermarkNameCheck->setChecked(false);
        QCOMPARE(tradeSettings->value("Setup/StockWatermarkShowName"), QVariant(false));
        QCOMPARE(tradeSettings->value("Setup/StockWatermarkShowCode"), QVariant(true));
        QCOMPARE(tradeSettings->value("Setup/StockWatermarkNameSize"), QVariant(0));
        QCOMPARE(tradeSettings->value("Setup/StockWatermarkCodeSize"), QVariant(0));
        // The first change keeps the opacity the charts drew with.
        QCOMPARE(tradeSettings->value("Setup/StockWatermarkOpacity"), QVariant(22));
    }

    void storedValuesAreClamped()
    {
        // Each stored value lies outside its range: 0 becomes 1 for the pool limit, 200 becomes
        // 160 for the name size and -5 becomes 0 for the code size.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 0);
        tradeSettings->setValue("Setup/StockWatermarkNameSize", 200);
        tradeSettings->setValue("Setup/StockWatermarkCodeSize", -5);
        {
            ConfigPage page;
            QCOMPARE(page.findChild<QSpinBox *>("poolLimitSpin")->value(), 1);
            QCOMPARE(page.watermarkNameSizeSpin->value(), 160);
            QCOMPARE(page.watermarkCodeSizeSpin->value(), 0);
            QSignalSpy limits(&page, &ConfigPage::favoritePoolLoadLimitChanged);
            // The spin box already shows 1, yet the call still stores the limit and emits, which
            // makes this the first of the two signals.
            page.setFavoritePoolLoadLimit(0);
            QCOMPARE(tradeSettings->value("Setup/FavoritePoolMaxLoadCount").toInt(), 1);
            page.setFavoritePoolLoadLimit(20000);
            QCOMPARE(tradeSettings->value("Setup/FavoritePoolMaxLoadCount").toInt(), 10000);
            QCOMPARE(limits.size(), 2);
            // The signal carries the limited value, 10000, and not the 20000 that was passed in.
            QCOMPARE(limits.at(1).at(0).toInt(), 10000);
        }
        // The upper end needs a new page, because the stored limit is read when a page is built.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 20000);
        ConfigPage page;
        QCOMPARE(page.findChild<QSpinBox *>("poolLimitSpin")->value(), 10000);
    }

    void fontRadios()
    {
        fontSizeMode = 7; // out of range: 正常
        ScriptedPrompts prompts;
        ConfigPage page;
        QVERIFY(radio(page, "正常")->isChecked());
        // This radio is already on, so the click changes nothing: no key is written and no restart
        // message appears, even though the running mode is the invalid 7.
        radio(page, "正常")->click();
        QVERIFY(!tradeSettings->contains("Setup/fontsize"));
        QVERIFY(prompts.calls().isEmpty());
        // The stored digits do not follow the size: 较大 is "1", 最大 is "2" and 较小 is "3".
        radio(page, "最大")->click();
        QCOMPARE(tradeSettings->value("Setup/fontsize"), QVariant(QString("2")));
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).text, QStringLiteral("设置最大字体，重启软件才能生效！"));
        QCOMPARE(fontSizeMode, 7); // from the next start only
    }

    // A settings file that does not take a change: the page says so, shows
    // what the next start will read and announces no success.
    void refusedWriteIsNotSaid()
    {
        TestSupport::BlockedSettings settings;
        ScriptedPrompts prompts;
        ConfigPage page;
        QSignalSpy applied(&page, &ConfigPage::klineColorSchemeApplied);
        // Control: with the file writable the same steps are said as saved.
        radio(page, "较大")->click();
        // Saves 1.25 while writing still works. This value has to survive the refused attempts
        // below.
        page.findChild<QDoubleSpinBox *>("scaleFactorSpin")->setValue(1.25);
        emit page.findChild<QDoubleSpinBox *>("scaleFactorSpin")->editingFinished();
        const int schemesBefore = page.schemeList->count();
        QVERIFY(settings.block());

        radio(page, "最大")->click();
        // The radio goes back to the last size that was saved, not to the one the program is
        // running with, which is still mode 0.
        QVERIFY(radio(page, "较大")->isChecked());
        // The box still holds 1.25. Ending the edit tries to save it again, and this attempt is
        // refused and reported too.
        emit page.findChild<QDoubleSpinBox *>("scaleFactorSpin")->editingFinished();
        // The name and the work on the dialog both have to be queued before addColorScheme(),
        // which does not return until the dialog is closed.
        prompts.queueText(QStringLiteral("新方案"));
        bool stayedOpen = false;
        whenDialogOpens([&](QDialog *dialog) {
            dialogButton(dialog, "保存")->click();
            stayedOpen = dialog->isVisible();
            // A refused save leaves the dialog open with its input, so it has to be cancelled for
            // addColorScheme() to return.
            dialogButton(dialog, "取消")->click();
        });
        page.addColorScheme();
        QVERIFY(stayedOpen);
        QCOMPARE(page.schemeList->count(), schemesBefore);
        QCOMPARE(applied.size(), 0);

        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        // Two successes from the control steps, then one refusal each for the font size, the scale
        // and the scheme.
        QCOMPARE(messages.size(), 5);
        QCOMPARE(messages.at(0).text, QStringLiteral("设置较大字体，重启软件才能生效！"));
        QCOMPARE(messages.at(1).text, QStringLiteral("设置缩放因子，重启软件才能生效！"));
        // A refusal has to say that nothing was saved and also name the settings file, which the
        // "config_" part stands for.
        for (int i = 2; i < 5; ++i)
            QVERIFY2(messages.at(i).text.contains(QStringLiteral("未能保存")) && messages.at(i).text.contains("config_"),
                     qPrintable(messages.at(i).text));
        QVERIFY(messages.at(4).text.startsWith(QStringLiteral("K线颜色方案")));

        // Nothing refused is carried by a later write that does land.
        settings.unblock();
        radio(page, "较小")->click();
        QCOMPARE(settings.storedTrade("Setup/fontsize").toString(), QStringLiteral("3"));
        QCOMPARE(settings.storedTrade("Setup/scalefactor").toDouble(), 1.25);
        // Writes out whatever chartSettings still holds in memory. If the refused scheme had been
        // left there, it would reach the file now.
        QVERIFY(syncSettings(chartSettings));
        QVERIFY(!settings.storedChart(colorSchemesJsonKey()).toString().contains(QStringLiteral("新方案")));
    }

    void returnInTheScaleBoxWritesOnce()
    {
        FocusTakingPrompts prompts;
        ConfigPage page;
        // The scale box is on this page of the stack and cannot take the focus while another page
        // is shown.
        page.navList->setCurrentRow(ConfigPage::StyleRow);
        page.show();
        QApplication::setActiveWindow(&page);
        if (!QTest::qWaitForWindowActive(&page))
            QSKIP("the platform gives no active window (no window manager)");
        auto *spin = page.findChild<QDoubleSpinBox *>("scaleFactorSpin");
        // The opacity box is on the same page, so it can take the focus from the scale box during
        // the message.
        prompts.thief = page.watermarkOpacitySpin;
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        QTest::keyClick(spin, Qt::Key_Return);
        // Return ends the edit once, and losing the focus during the message could end it again. A
        // second write would show here as a second message.
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        // The value was not changed from 1.0, yet Return still stores it.
        QCOMPARE(tradeSettings->value("Setup/scalefactor").toDouble(), 1.0);
        QVERIFY(!spin->hasFocus()); // the focus did leave during the message
    }

    void scaleThatIsNoNumberShowsAsUnset()
    {
        // Qt reads this text as a double that is not a number. Such a value fails every range
        // comparison, so limiting it to a range is not enough and the box has to fall back to 1.0.
        tradeSettings->setValue("Setup/scalefactor", "nan");
        ConfigPage page;
        QCOMPARE(page.findChild<QDoubleSpinBox *>("scaleFactorSpin")->value(), 1.0);
        QCOMPARE(tradeSettings->value("Setup/scalefactor").toString(), QStringLiteral("nan")); // nothing written
        tradeSettings->remove("Setup/scalefactor");
    }

    void metricsByScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("navWidth");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("btnW");
        QTest::addColumn<int>("rowH");
        // The navigation sizes do not shrink below 160, 16 and 32, so 0.8 gives the same figures
        // as 1.0 would. The button width and the row height do shrink, to 48 and 20.
        QTest::newRow("0.8") << 0.8 << 160 << 16 << 32 << 48 << 20;
        // Here everything grows. The row height fits 25 times the scale cut to a whole number: 25
        // × 0.8 is 20, and 25 × 1.5 is 37.5, which gives 37.
        QTest::newRow("1.5") << 1.5 << 240 << 24 << 48 << 90 << 37;
    }
    void metricsByScale()
    {
        QFETCH(double, scale);
        QFETCH(int, navWidth);
        QFETCH(int, icon);
        QFETCH(int, rowHeight);
        QFETCH(int, btnW);
        QFETCH(int, rowH);
        // Published before the page is built, as the page takes its sizes from the scale at that
        // time.
        publishUiScale(scale, 1.0);
        ConfigPage page;
        // Equal minimum and maximum widths fix the navigation list, so a layout cannot stretch it.
        QCOMPARE(page.navList->minimumWidth(), navWidth);
        QCOMPARE(page.navList->maximumWidth(), navWidth);
        QCOMPARE(page.navList->iconSize(), QSize(icon, icon));
        QCOMPARE(page.navList->item(0)->sizeHint().height(), rowHeight);
        QCOMPARE(page.metrics().btnW, btnW);
        QCOMPARE(page.metrics().rowH, rowH);
        QCOMPARE(page.findChild<QSpinBox *>("poolLimitSpin")->height(), rowH);
    }

    void returnInTheChatSends()
    {
        ConfigPage page;
        QSignalSpy sent(&page, &ConfigPage::sendchats);
        page.chatInput->setPlainText(QStringLiteral("你好"));
        // Return with Shift sends as well and does not start a new line. Enter on the number pad
        // and plain Return make up the other two signals.
        QTest::keyClick(page.chatInput, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(page.chatInput, Qt::Key_Enter);
        QTest::keyClick(page.chatInput, Qt::Key_Return);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("你好"));
        // No line break went in, and the page leaves the text to the caller.
        QCOMPARE(page.chatInput->toPlainText(), QStringLiteral("你好"));
        // An ordinary key is still typed into the box and sends nothing.
        QTest::keyClick(page.chatInput, Qt::Key_A);
        QCOMPARE(sent.size(), 3);
    }

    void hidingTheChatRow()
    {
        ConfigPage page;
        // Shown explicitly first, so the test does not depend on whether the row starts hidden.
        page.setNavRowVisible(true);
        QVERIFY(!page.chatNavItem->isHidden());
        page.navList->setCurrentRow(ConfigPage::ChatRow);
        QCOMPARE(page.pageStack->currentWidget(), page.chatPage);
        // The hidden row is the current one, so the page moves to LinkRow and does not leave the
        // chat page on display.
        page.setNavRowVisible(false);
        QVERIFY(page.chatNavItem->isHidden());
        QCOMPARE(page.currentRow(), int(ConfigPage::LinkRow));
        page.navList->setCurrentRow(ConfigPage::MarketRow);
        // Hiding the row while another one is current leaves the selection alone.
        page.setNavRowVisible(false);
        QCOMPARE(page.currentRow(), int(ConfigPage::MarketRow));
    }

    void lanLinkStateWithoutSignal()
    {
        ConfigPage page;
        QSignalSpy link(&page, &ConfigPage::linktosrv);
        page.setLanLinkChecked(true);
        QVERIFY(lanLinkEnabled);
        // The page may have no such check box, so the pointer is tested first. The global has to
        // be set either way.
        if (page.lanLinkCheck)
            QVERIFY(page.lanLinkCheck->isChecked());
        // Setting the state from code updates the global and the box but does not emit linktosrv;
        // the page would otherwise report a change nobody made on it.
        QCOMPARE(link.size(), 0);
    }

    void skinRadiosSwitchAndRetint()
    {
        ConfigPage page;
        QSignalSpy skins(&page, &ConfigPage::changeskin);
        // The cache key changes when an icon is replaced, so it shows a new tint without comparing
        // pixels.
        const qint64 before = page.navList->item(0)->icon().cacheKey();
        radio(page, "淡雅深灰")->click();
        QCOMPARE(skinIndex, 2);
        QCOMPARE(skins.size(), 1);
        QCOMPARE(skins.at(0).at(0).toString(), QStringLiteral(":/uiQss_gray.qss"));
        // The icons may be tinted again only after the click has returned, so this waits for the
        // new key.
        QTRY_VERIFY(page.navList->item(0)->icon().cacheKey() != before);
        radio(page, "象牙白")->click();
        QCOMPARE(skinIndex, 0);
        QCOMPARE(skins.at(1).at(0).toString(), QStringLiteral(":/uiQss_light.qss"));
        QVERIFY(!tradeSettings->contains("Setup/skin")); // the main window writes it
    }

    void tintedIcons()
    {
        QTemporaryDir dir;
        const QString svg = dir.filePath("i.svg");
        QFile file(svg);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                   "<rect width='8' height='8' fill='currentColor'/></svg>");
        // Closing writes the buffered bytes out, so the icon code finds a complete file.
        file.close();
        // The rectangle is filled with currentColor, which has to become the colour passed in. The
        // pixel at (4, 4) lies in the middle, away from any softened edge.
        const QImage image = ConfigPage::colorizedSvgIcon(svg, QColor("#12ab34"), QSize(8, 8)).pixmap(8, 8).toImage();
        QCOMPARE(QColor(image.pixel(4, 4)).name(), QStringLiteral("#12ab34"));
        // Not SVG: the icon comes from the path itself, untinted.
        QImage blue(8, 8, QImage::Format_ARGB32);
        blue.fill(QColor("#0000ff"));
        const QString png = dir.filePath("plain.png");
        QVERIFY(blue.save(png));
        // Red is asked for and blue has to come back, which shows that a plain image is not
        // tinted.
        const QImage shown = ConfigPage::colorizedSvgIcon(png, Qt::red, QSize(8, 8)).pixmap(8, 8).toImage();
        QCOMPARE(QColor(shown.pixel(4, 4)).name(), QStringLiteral("#0000ff"));
    }

    void aboutShowsTheInstalledVersion()
    {
        tradeSettings->setValue("Setup/ver", "2.5.1");
        {
            ConfigPage page;
            QVERIFY(page.findChild<QLabel *>("aboutText")->text().startsWith("软件版本 2.5.1<br>"));
        }
        // With no stored version the page has to show one of its own. The test asks only for a
        // leading digit, so it does not need changing with each release.
        tradeSettings->remove("Setup/ver");
        ConfigPage page;
        const QString text = page.findChild<QLabel *>("aboutText")->text();
        QVERIFY2(text.contains(QRegularExpression("^软件版本 \\d")), qPrintable(text));
        QVERIFY(text.contains("<a href=\"https://"));
    }

    // --- colour schemes ---

    void freshFileGetsDefault()
    {
        ConfigPage page;
        // Building the page is enough to write the default scheme and its id; nothing was clicked.
        const QJsonArray schemes = storedSchemes();
        QCOMPARE(schemes.size(), 1);
        QCOMPARE(schemes.at(0).toObject(), builtInColorSchemeJson());
        QCOMPARE(chartSettings->value(activeColorSchemeIdKey()).toString(), QStringLiteral("default"));
        QCOMPARE(page.schemeList->count(), 1);
        QCOMPARE(page.schemeList->item(0)->text(), QStringLiteral("默认"));
        // The active scheme is marked in two ways, by bold type and by its tooltip.
        QVERIFY(page.schemeList->item(0)->font().bold());
        QCOMPARE(page.schemeList->item(0)->toolTip(), QStringLiteral("当前方案"));
    }

    void listRepairsAndMarks()
    {
        // A name whose UTF-8 bytes were read one byte per character.
        const QString garbled = QString::fromLatin1(QStringLiteral("红绿").toUtf8());
        // Of the four entries, the number and the scheme without an id get no row but stay in the
        // store. The default scheme is missing and is put in front, which makes five entries
        // stored and three rows shown.
        storeSchemes({scheme("a", garbled), scheme("b", "plain"), QJsonValue(5), scheme("", "no id")},
                     QStringLiteral("gone"));
        ConfigPage page;
        const QJsonArray schemes = storedSchemes();
        QCOMPARE(schemes.at(0).toObject().value("id").toString(), QStringLiteral("default"));
        QCOMPARE(schemes.size(), 5);
        QCOMPARE(page.schemeList->count(), 3);
        QCOMPARE(page.schemeList->item(1)->text(), QStringLiteral("红绿"));
        QCOMPARE(schemes.at(1).toObject().value("name").toString(), garbled); // stored as it was
        QCOMPARE(page.schemeList->item(2)->text(), QStringLiteral("plain"));
        // The active id names no scheme: no row is marked.
        for (int row = 0; row < page.schemeList->count(); ++row) {
            QVERIFY(!page.schemeList->item(row)->font().bold());
            QVERIFY(page.schemeList->item(row)->toolTip().isEmpty());
        }
    }

    void deleting()
    {
        storeSchemes({builtInColorSchemeJson(), scheme("a", "A"), scheme("b", "B")}, "a");
        ScriptedPrompts prompts;
        ConfigPage page;
        QSignalSpy applied(&page, &ConfigPage::klineColorSchemeApplied);
        page.schemeList->setCurrentRow(rowOf(page.schemeList, "default"));
        // The default scheme is refused with a message, and the store keeps all three.
        page.deleteColorScheme();
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts.calls().at(0).text, QStringLiteral("默认方案不支持删除。"));
        QCOMPARE(storedSchemes().size(), 3);

        page.schemeList->setCurrentRow(rowOf(page.schemeList, "b"));
        // Deleting a scheme that is not in use removes it without a signal, as the charts keep
        // their colours.
        page.deleteColorScheme(); // not the active one
        QCOMPARE(storedSchemes().size(), 2);
        QCOMPARE(applied.size(), 0);

        page.schemeList->setCurrentRow(rowOf(page.schemeList, "a"));
        // The active scheme goes, so the default one takes over: its id is stored, its row is
        // marked and the signal carries "default".
        page.deleteColorScheme();
        QCOMPARE(storedSchemes().size(), 1);
        QCOMPARE(chartSettings->value(activeColorSchemeIdKey()).toString(), QStringLiteral("default"));
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(0).toString(), QStringLiteral("default"));
        QVERIFY(page.schemeList->item(0)->font().bold());
    }

    // The settings are a dialog: after a click on 删除 the list selects the
    // active scheme, and a key then (Return for the dialog, or Space) must
    // not delete that one too.
    void keyAfterDeleteDeletesNothingMore_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keyAfterDeleteDeletesNothingMore()
    {
        QFETCH(int, key);
        storeSchemes({builtInColorSchemeJson(), scheme("a", "A"), scheme("b", "B")}, "a");
        // A real dialog is needed, because QDialog is what passes Return on to a default button.
        QDialog dialog;
        auto *page = new ConfigPage(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(page);
        page->navList->setCurrentRow(ConfigPage::StyleRow);
        dialog.show();
        dialog.activateWindow();
        // A key reaches the focus widget only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        page->schemeList->setCurrentRow(rowOf(page->schemeList, "b"));
        // A real mouse click and not click(), so the focus moves as it does for a person. The key
        // below goes to whatever has the focus then.
        QTest::mouseClick(page->schemeDeleteButton, Qt::LeftButton);
        QCOMPARE(storedSchemes().size(), 2); // the click deletes B
        QCOMPARE(page->schemeList->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("a"));
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key)); // to the focus widget
        QCOMPARE(storedSchemes().size(), 2);
        // Had the key deleted "a" as well, the active id would have gone back to "default".
        QCOMPARE(chartSettings->value(activeColorSchemeIdKey()).toString(), QStringLiteral("a"));
    }

    void applying()
    {
        storeSchemes({builtInColorSchemeJson(), scheme("a", "A")}, "default");
        ConfigPage page;
        QSignalSpy applied(&page, &ConfigPage::klineColorSchemeApplied);
        page.schemeList->setCurrentRow(rowOf(page.schemeList, "a"));
        // Works on the selected row, so the selection above decides which scheme becomes active.
        page.applyColorScheme();
        QCOMPARE(chartSettings->value(activeColorSchemeIdKey()).toString(), QStringLiteral("a"));
        QCOMPARE(applied.size(), 1);
        QVERIFY(page.schemeList->item(rowOf(page.schemeList, "a"))->font().bold());
        // The row is looked up again, as an index from before the change need not hold if the list
        // is filled anew.
        QCOMPARE(page.schemeList->currentRow(), rowOf(page.schemeList, "a"));
    }

    void editingEmitsForTheActiveSchemeOnly()
    {
        // Scheme "a" is edited first and is not active; "b" is. The fill text of "a" is no colour,
        // which tests the fallback to its rising colour.
        storeSchemes({builtInColorSchemeJson(), scheme("a", "A", "#112233", "not a colour"), scheme("b", "B")},
                     "b");
        ScriptedPrompts prompts;
        ConfigPage page;
        QSignalSpy applied(&page, &ConfigPage::klineColorSchemeApplied);
        // Copied out of the dialog, which is gone by the time the value is compared.
        QString fillShown;
        // Answers the colour prompt that the click on downColorButton opens inside the dialog.
        prompts.queueColor(QColor("#abcdef"));
        whenDialogOpens([&](QDialog *dialog) {
            fillShown = ConfigPage::colorButtonColor(dialog->findChild<QPushButton *>("upFillColorButton")).name();
            dialog->findChild<QPushButton *>("downColorButton")->click(); // picks #abcdef
            dialogButton(dialog, "保存")->click();
        });
        page.editColorScheme(page.schemeList->item(rowOf(page.schemeList, "a")));
        // The unparseable fill shows and is saved as the rising colour.
        QCOMPARE(fillShown, QStringLiteral("#112233"));
        // Index 1, as before: an edited scheme keeps its place in the list.
        const QJsonObject a = storedSchemes().at(1).toObject();
        QCOMPARE(a.value("upFillColor").toString(), QStringLiteral("#112233"));
        QCOMPARE(a.value("downColor").toString(), QStringLiteral("#abcdef"));
        QCOMPARE(a.value("name").toString(), QStringLiteral("A"));
        QCOMPARE(applied.size(), 0);
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).at(0).title, QStringLiteral("选择颜色"));

        // The first poll ended with its dialog, so the second one needs its own.
        whenDialogOpens([](QDialog *dialog) {
            auto *fill = dialog->findChild<QCheckBox *>("upFillCheck");
            // Without a fill its colour means nothing, so the button for it is disabled while
            // saving still works.
            fill->setChecked(false);
            QVERIFY(!dialog->findChild<QPushButton *>("upFillColorButton")->isEnabled());
            dialogButton(dialog, "保存")->click();
        });
        page.editColorScheme(page.schemeList->item(rowOf(page.schemeList, "b")));
        // The edited scheme is the one in use, so this time the signal is sent, with its id.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.at(0).at(0).toString(), QStringLiteral("b"));
        QCOMPARE(storedSchemes().at(2).toObject().value("upFill").toBool(), false);
    }

    void adding()
    {
        ScriptedPrompts prompts;
        ConfigPage page;
        // The answers are used in this order: the first 保存 meets the cancelled prompt and the
        // second gets only blanks. Neither closes the dialog or stores anything.
        prompts.queueTextCancel();
        prompts.queueText(QStringLiteral("   "));
        bool stayedOpen = false;
        whenDialogOpens([&](QDialog *dialog) {
            dialogButton(dialog, "保存")->click(); // name cancelled
            dialogButton(dialog, "保存")->click(); // blanks only
            stayedOpen = dialog->isVisible();
            dialogButton(dialog, "取消")->click();
        });
        page.addColorScheme();
        QVERIFY(stayedOpen);
        QCOMPARE(storedSchemes().size(), 1);
        QCOMPARE(page.schemeList->count(), 1);

        QSignalSpy applied(&page, &ConfigPage::klineColorSchemeApplied);
        prompts.queueText(QStringLiteral("  我的方案 "));
        whenDialogOpens([](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("添加K线颜色方案"));
            // The fill is switched on by hand, so the stored true comes from the box. Both colours
            // are left as the dialog offers them and are checked below.
            dialog->findChild<QCheckBox *>("upFillCheck")->setChecked(true);
            dialogButton(dialog, "保存")->click();
        });
        page.addColorScheme();
        const QJsonArray schemes = storedSchemes();
        QCOMPARE(schemes.size(), 2);
        const QJsonObject added = schemes.at(1).toObject();
        // The blanks around the name are removed before it is stored.
        QCOMPARE(added.value("name").toString(), QStringLiteral("我的方案"));
        // The new id is a UUID in lower case without braces, unlike the built-in id "default".
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(added.value("id").toString())
                    .hasMatch());
        QCOMPARE(added.value("upColor").toString(), QStringLiteral("#ff0000"));
        QCOMPARE(added.value("downColor").toString(), QStringLiteral("#00ffff"));
        QCOMPARE(added.value("upFill").toBool(), true);
        QCOMPARE(page.schemeList->currentRow(), 1);
        // The new scheme is selected in the list but not put into use, so the active id stays and
        // no signal is sent.
        QCOMPARE(chartSettings->value(activeColorSchemeIdKey()).toString(), QStringLiteral("default"));
        QCOMPARE(applied.size(), 0);
    }

    // With KELVANE_CONFIG_SHOTS set to a folder: the page in its dialog,
    // each page in the dark skin and 样式 in all three, as 34-<name>.png.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_CONFIG_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_CONFIG_SHOTS not set");
        initSkinStyleSheets();
        storeSchemes({builtInColorSchemeJson(), scheme("a", "绿涨红跌"), scheme("b", "Night")}, "a");
        // Indexed by navigation row, so the order has to follow the page's row numbers and there
        // has to be one name for each row.
        const char *names[] = {"link", "nav", "style", "market", "chat", "about"};
        const char *skinNames[] = {"light", "dark", "gray"};
        // Skin 1 is the dark one, the only skin for which all rows are saved; the other two save
        // the style row alone.
        for (int skin : {1, 0, 2}) {
            QVERIFY(TestSupport::useSkin(skin));
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("设置"));
            dialog.setFixedSize(650, 600);
            QStyle *style = QStyleFactory::create(QStringLiteral("windows"));
            // setStyle() does not take ownership of a style, so the dialog is made its parent and
            // frees it.
            style->setParent(&dialog);
            auto *layout = new QVBoxLayout(&dialog);
            auto *page = new ConfigPage(&dialog);
            layout->addWidget(page);
            page->setNavRowVisible(true);
            dialog.setStyle(style);
            // Child widgets do not inherit a style set on their dialog, so each one gets it
            // directly.
            for (QWidget *w : dialog.findChildren<QWidget *>()) {
                w->setStyle(style);
                w->setStyleSheet(QString());
            }
            page->refreshNavIcons();
            dialog.show();
            for (int row = 0; row < ConfigPage::RowCount; ++row) {
                if (skin != 1 && row != ConfigPage::StyleRow)
                    continue;
                page->navList->setCurrentRow(row);
                // Gives the event loop time to lay out and paint the new row before it is grabbed.
                QTest::qWait(50);
                const QString file = QStringLiteral("%1/34-%2-%3.png").arg(dir, names[row], skinNames[skin]);
                QVERIFY(dialog.grab().save(file));
            }
        }
        // The style sheet belongs to the application and init() does not reset it, so it is
        // cleared here, and the colours go back to the skin that init() assumes.
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

    void damagedListIsKept()
    {
        // This text does not parse. The page copies the exact bytes to a second key and starts
        // again with the default scheme, so the list has one row and the old data can still be
        // recovered.
        chartSettings->setValue(colorSchemesJsonKey(), QByteArray("{not json"));
        ConfigPage page;
        QCOMPARE(chartSettings->value(damagedColorSchemesKey()).toByteArray(), QByteArray("{not json"));
        QCOMPARE(page.schemeList->count(), 1);
    }
};

KELVANE_TEST(ConfigPageTest)
#include "tst_configpage.moc"
