/*
 * Checks the free functions that scale pixels and text sizes and that turn amounts, volumes, share
 * counts and dates into short display text. The scale inputs are not arguments: the tests put them
 * into the dynamic properties uiScale and chartTextScaleFactor, on the application object or on
 * one widget, and the scaling functions pick them up from there. The formatting tests compare the
 * returned text with a table of expected strings.
 */
#include "testmain.h"

#include "chartscale.h"
#include "globals.h"

#include <QScreen>
#include <QWidget>
#include <QTest>

#include <cmath>

class ChartScaleTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and every data row. Properties set on qApp
    // outlive the row that set them, so a scale of 1.0 is published again here.
    void cleanup() { publishUiScale(1.0, 1.0); }

    void scaledPxRounding_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero is one") << 1.0 << 0 << 1;
        QTest::newRow("negative is one") << 1.0 << -5 << 1;
        QTest::newRow("1.25") << 1.25 << 8 << 10;
        QTest::newRow("1.3 rounds down") << 1.3 << 8 << 10;
        // 8 * 1.1875 is exactly 9.5 in binary, so this row really lands on a half. The 1.3 row
        // gives 10.4 and tests plain rounding.
        QTest::newRow("half rounds away from zero") << 1.1875 << 8 << 10;
        // 0.1 * 2 = 0.2 would round to 0; the floor of one pixel lifts it to 1.
        QTest::newRow("small scale keeps one") << 0.1 << 2 << 1;
    }
    void scaledPxRounding()
    {
        QFETCH(double, scale);
        QFETCH(int, px);
        QFETCH(int, expected);
        qApp->setProperty("uiScale", scale);
        QWidget w;
        QCOMPARE(scaledPx(&w, px), expected);
        QCOMPARE(scaledPx(nullptr, px), expected);
    }
    void widgetPropertyWins()
    {
        qApp->setProperty("uiScale", 1.0);
        QWidget w;
        // The widget's 2 gives 20 where the application's 1.0 would give 10. It is stored as an
        // int, so the scale must be read by conversion and not by exact type.
        w.setProperty("uiScale", 2);
        QCOMPARE(scaledPx(&w, 10), 20);
    }
    void badScaleFallsBackToScreenDpi_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("zero") << QVariant(0.0);
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc"));
    }
    void badScaleFallsBackToScreenDpi()
    {
        QFETCH(QVariant, value);
        qApp->setProperty("uiScale", value);
        QWidget w;
        // 96 dpi counts as scale 1, so a screen of 120 dpi turns 100 px into 125.
        const double dpiScale = w.screen()->logicalDotsPerInch() / 96.0;
        QCOMPARE(scaledPx(&w, 100), int(std::lround(100 * dpiScale)));
        QCOMPARE(scaledPx(nullptr, 100), 100); // no widget, no screen asked
    }
    void textSize_data()
    {
        QTest::addColumn<QVariant>("factor");
        QTest::addColumn<double>("expected");
        QTest::newRow("clamped to 1.5") << QVariant(2.0) << 13.5;
        QTest::newRow("clamped to 0.5") << QVariant(0.2) << 4.5;
        QTest::newRow("absent") << QVariant() << 9.0;
    }
    void textSize()
    {
        QFETCH(QVariant, factor);
        QFETCH(double, expected);
        // Setting an invalid QVariant removes a dynamic property, so the "absent" row also clears
        // what an earlier row left on qApp.
        qApp->setProperty("chartTextScaleFactor", factor);
        QCOMPARE(scaledTextSize(nullptr, 9), expected);
        // expected / 9 recovers the clamped factor. Half a point times at most 1.5 is 0.75, so the
        // floor of 1.0 decides in each row.
        QCOMPARE(scaledTextSize(nullptr, 0.5), std::max(1.0, expected / 9 * 0.5));
    }

    void amounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("indexDaily");
        QTest::addColumn<QString>("text");
        QTest::newRow("yi with one decimal") << 123456789.0 << false << "1.2亿";
        QTest::newRow("wan truncated") << 56789.0 << false << "5万";
        // Truncation goes toward zero: -5.6789 becomes -5 and not -6.
        QTest::newRow("negative wan") << -56789.0 << false << "-5万";
        QTest::newRow("below wan truncated") << 9999.9 << false << "9999";
        QTest::newRow("index daily in whole yi") << 380000000000.0 << true << "3800亿";
    }
    void amounts()
    {
        QFETCH(double, amount);
        QFETCH(bool, indexDaily);
        QFETCH(QString, text);
        QCOMPARE(formatAmount(amount, indexDaily), text);
    }
    void volumes_data()
    {
        QTest::addColumn<quint64>("volume");
        QTest::addColumn<bool>("indexIntraday");
        QTest::addColumn<bool>("indexDaily");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain below a million") << quint64(999999) << false << false << "999999";
        QTest::newRow("wan from a million") << quint64(1000000) << false << false << "100.0万";
        // The index daily volume is divided by 100 before the unit is added, not by 10000:
        // 1234567.89 rounds to 1234568.
        QTest::newRow("index daily") << quint64(123456789) << false << true << "1234568万";
        QTest::newRow("index intraday") << quint64(5) << true << false << "--";
    }
    void volumes()
    {
        QFETCH(quint64, volume);
        QFETCH(bool, indexIntraday);
        QFETCH(bool, indexDaily);
        QFETCH(QString, text);
        QCOMPARE(formatVolume(volume, indexIntraday, indexDaily), text);
    }
    void shares_data()
    {
        QTest::addColumn<double>("shares");
        QTest::addColumn<QString>("text");
        QTest::newRow("yi") << 2500000000.0 << "25.0亿";
        QTest::newRow("wan gu") << 12345.0 << "1.2万股";
        QTest::newRow("gu") << 999.0 << "999股";
    }
    void shares()
    {
        QFETCH(double, shares);
        QFETCH(QString, text);
        QCOMPARE(formatShares(shares), text);
    }
    void weekdays_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("sunday") << "2024-01-07" << "日";
        QTest::newRow("friday") << "2024-01-05" << "五";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("thirteenth month") << "2024-13-01" << "";
    }
    void weekdays()
    {
        QFETCH(QString, date);
        QFETCH(QString, name);
        QCOMPARE(weekdayName(date), name);
    }
    void lightBackground()
    {
        QVERIFY(!isLightBackground(QColor()));
        // The limit lies between the grey levels 169 (A9) and 170 (AA), with 170 already light. An
        // invalid colour counts as dark.
        QVERIFY(isLightBackground(QColor(QStringLiteral("#AAAAAA"))));
        QVERIFY(!isLightBackground(QColor(QStringLiteral("#A9A9A9"))));
    }
};
KELVANE_TEST(ChartScaleTest)

#include "tst_chartscale.moc"
