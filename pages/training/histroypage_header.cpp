// The line above the chart pair about the stock of the main view: code,
// name, last price, change, change percent and the date of the last bar.

#include "histroypage.h"

#include "globals.h"
#include "pairview.h"
#include "periodkeys.h"
#include "scaledpx.h"

#include <QDate>
#include <QLabel>
#include <QVariant>

namespace {

// "20240105" or "2024-01-05" as 2024年01月05日; anything else unchanged.
QString chineseDate(const QString &d)
{
    // Dropping the hyphens lets one format read both spellings: "2024-01-05" becomes "20240105".
    QDate date = QDate::fromString(QString(d).remove(QLatin1Char('-')), QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        date = QDate::fromString(d, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return d;
    return date.toString(QStringLiteral("yyyy%1MM%2dd%3").arg(QStringLiteral("年"), QStringLiteral("月"),
                                                               QStringLiteral("日")));
}

} // namespace

// The main view supplies the date while it has no stock or shows this very code; otherwise the
// stock belongs to the other chart, and the focused view is asked. Without a view or a last bar
// the text is empty.
QString HistroyPage::headerDateText(const QString &code) const
{
    PairView *source = nullptr;
    PairView *main = mainView();
    if (main && (main->code().isEmpty() || main->code() == code))
        source = main;
    else
        source = focusedPairView();
    if (!source)
        return QString();
    const QString d = source->lastBarDate();
    return d.isEmpty() ? QString() : chineseDate(d);
}

void HistroyPage::updateStockHeader(const QString &code, const QString &name, double price, double change,
                                    double percent)
{
    // The labels are addressed by position below, so nothing is touched unless all six exist.
    if (headerLabels.size() != 6)
        return;
    // While a code is pending, updates for other stocks and for an empty code are dropped, so a
    // late one can't overwrite the header. The first update whose code without market prefix
    // equals pendingHeaderCode ends the wait and is shown.
    if (headerCodePending) {
        const QString bare = StoneRoom::stripMarketPrefix(code);
        if (bare.isEmpty() || bare != pendingHeaderCode)
            return;
        headerCodePending = false;
        pendingHeaderCode.clear();
    }
    const bool light = skinIndex == 0;
    const QString base = light ? QStringLiteral("#404040") : QStringLiteral("#aaaaaa");
    const QString text = skinColorTable.neutralTextColor.name();
    const QString accent = light ? text : QStringLiteral("#ffb20c");
    const int large = scaledPx(19);
    const int small = scaledPx(12);
    QLabel *codeLabel = headerLabels[0];
    QLabel *nameLabel = headerLabels[1];
    QLabel *priceLabel = headerLabels[2];
    QLabel *changeLabel = headerLabels[3];
    QLabel *percentLabel = headerLabels[4];
    QLabel *dateLabel = headerLabels[5];
    // These three styles are set before the check for an empty code, so a blank header follows the
    // skin too.
    codeLabel->setStyleSheet(QStringLiteral("color: %1;  font-size: %2px; font-weight: 900;").arg(accent).arg(large));
    nameLabel->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 400;").arg(base).arg(small));
    dateLabel->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 900;").arg(accent).arg(large));

    const QList<QLabel *> values{priceLabel, changeLabel, percentLabel};
    if (code.trimmed().isEmpty()) {
        for (QLabel *label : qAsConst(headerLabels))
            label->clear();
        for (QLabel *label : values) {
            // xBaseStyle holds the label's style without its colour. setStyleSheet replaces the
            // whole sheet, so the two are joined again on each change; here the neutral colour
            // removes the red or fall colour of the last stock.
            const QString style = label->property("xBaseStyle").toString();
            if (!style.isEmpty())
                label->setStyleSheet(QStringLiteral("color: %1; %2").arg(text, style));
        }
        return;
    }
    codeLabel->setText(code);
    nameLabel->setText(name);
    priceLabel->setText(QString::number(price, 'f', 2));
    // The small threshold keeps rounding noise from counting as a move: -0.00000001 shows as
    // "0.00", not "-0.00". The plus is added by hand because number formatting writes only the
    // minus.
    if (change > 1e-7)
        changeLabel->setText(QStringLiteral("+%1").arg(change, 0, 'f', 2));
    else if (change < -1e-7)
        changeLabel->setText(QString::number(change, 'f', 2));
    else
        changeLabel->setText(QStringLiteral("0.00"));
    // The percentage takes its sign from its own value: 1.5 gives "(+1.50%)", -1.5 gives
    // "(-1.50%)".
    percentLabel->setText(QStringLiteral("(%1%2%)")
                              .arg(percent > 1e-7 ? QStringLiteral("+") : QString())
                              .arg(percent, 0, 'f', 2));
    dateLabel->setText(headerDateText(code));

    // All three numbers share the colour chosen from the change, even the percentage. A rise is
    // red, as is usual on the Chinese market.
    const QString color = change > 1e-7    ? QStringLiteral("#f23645")
                          : change < -1e-7 ? skinColorTable.fallColor.name()
                                           : text;
    const QString changeFallback = QStringLiteral("font-size: %1px; font-weight: 700;").arg(scaledPx(12));
    QString priceBase = priceLabel->property("xBaseStyle").toString();
    if (priceBase.isEmpty())
        priceBase = QStringLiteral("font-size: %1px; font-weight: 700;").arg(scaledPx(15));
    QString changeBase = changeLabel->property("xBaseStyle").toString();
    if (changeBase.isEmpty())
        changeBase = changeFallback;
    // Without a style of its own the percentage takes the one settled for the change, so the two
    // match in size.
    QString percentBase = percentLabel->property("xBaseStyle").toString();
    if (percentBase.isEmpty())
        percentBase = changeBase;
    priceLabel->setStyleSheet(QStringLiteral("color: %1; %2").arg(color, priceBase));
    changeLabel->setStyleSheet(QStringLiteral("color: %1; %2").arg(color, changeBase));
    percentLabel->setStyleSheet(QStringLiteral("color: %1; %2").arg(color, percentBase));
}

// Reads a number back from the text updateStockHeader wrote: "(+1.50%)" gives 1.5, and a minus
// survives. Empty or unreadable text gives 0, so a caller can't tell it from a real zero.
double HistroyPage::headerNumber(const QLabel *label)
{
    QString t = label->text().trimmed();
    for (const QChar c : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char('%'), QLatin1Char('+')})
        t.remove(c);
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}
