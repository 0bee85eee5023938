/*
 * Turns design sizes into device sizes and raw numbers into the short texts the chart shows. The
 * two scaling functions read dynamic properties through one lookup on each call, so a changed
 * property counts from the next call. The rest depend on their arguments alone.
 */
#include "chartscale.h"

#include "prices.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The property of the widget, else of the application; invalid when neither has it.
QVariant scaleProperty(const QWidget *widget, const char *name)
{
    // A valid value on the widget wins even if it is not numeric; the application is then not
    // asked.
    if (widget) {
        const QVariant v = widget->property(name);
        if (v.isValid())
            return v;
    }
    if (auto *app = QCoreApplication::instance())
        return app->property(name);
    return QVariant();
}

double toDouble(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

int scaledPx(const QWidget *widget, int designPx)
{
    double scale = 1.0;
    if (widget || QCoreApplication::instance()) {
        const QVariant v = scaleProperty(widget, "uiScale");
        scale = v.isValid() ? toDouble(v) : 0.0;
    }
    // Zero, negative, NaN and unreadable scales all land here, as the negated test also catches
    // NaN. A 144-DPI screen then gives 1.5.
    if (!(scale > 0)) {
        scale = 1.0;
        if (widget) {
            QScreen *screen = widget->screen();
            if (!screen && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
                screen = QGuiApplication::primaryScreen();
            if (screen && screen->logicalDotsPerInch() > 0)
                scale = screen->logicalDotsPerInch() / 96.0;
        }
    }
    // Halves round away from zero: 10 design pixels at 1.25 give 13.
    return std::max(1L, std::lround(designPx * scale));
}

double scaledTextSize(const QWidget *widget, double pointSize)
{
    double factor = 1.0;
    const QVariant v = scaleProperty(widget, "chartTextScaleFactor");
    if (v.isValid())
        factor = toDouble(v);
    // An unreadable property arrives as 0 and so becomes 0.5, while a missing one keeps 1.0.
    factor = std::clamp(factor, 0.5, 1.5);
    return std::max(1.0, factor * pointSize);
}

QString formatAmount(double amount, bool indexDaily)
{
    if (indexDaily)
        return QString::number(amount / 100000000.0, 'f', 0) + QStringLiteral("亿");
    if (std::fabs(amount) >= 100000000.0)
        return QString::number(amount / 100000000.0, 'f', 1) + QStringLiteral("亿");
    // The cast drops the fraction rather than rounding: 15999 gives "1万".
    if (std::fabs(amount) >= 10000.0)
        return QString::number(qint64(amount / 10000.0)) + QStringLiteral("万");
    return QString::number(qint64(amount));
}

QString formatVolume(quint64 volume, bool indexIntraday, bool indexDaily)
{
    if (indexIntraday)
        return QStringLiteral("--");
    if (indexDaily)
        return QString::number(double(volume) / 100.0, 'f', 0) + QStringLiteral("万");
    // Volumes stay in full up to 999999; 1234567 becomes "123.5万".
    if (volume < 1000000)
        return QString::number(volume);
    return QString::number(double(volume) / 10000.0, 'f', 1) + QStringLiteral("万");
}

QString formatShares(double shares)
{
    if (std::fabs(shares) >= 100000000.0)
        return QString::number(shares / 100000000.0, 'f', 1) + QStringLiteral("亿");
    if (std::fabs(shares) >= 10000.0)
        return QString::number(shares / 10000.0, 'f', 1) + QStringLiteral("万股");
    return QString::number(shares, 'f', 0) + QStringLiteral("股");
}

QString weekdayName(const QString &date)
{
    static const char *const names[] = {"一", "二", "三", "四", "五", "六", "日"};
    const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // Must precede the lookup: dayOfWeek() is 0 for an invalid date, which would index before the
    // array.
    if (!d.isValid())
        return QString();
    return QString::fromUtf8(names[d.dayOfWeek() - 1]);
}

bool isLightBackground(const QColor &color)
{
    // HSL lightness averages the largest and smallest channel, so pure yellow (127) does not count
    // as light.
    return color.isValid() && color.lightness() >= 170;
}

int priceTrend(double from, double to)
{
    // Comparing whole numbers keeps float noise out of the result.
    const qint64 a = Prices::fenOf(from), b = Prices::fenOf(to);
    return b > a ? 1 : (b < a ? -1 : 0);
}
