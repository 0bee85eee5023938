#include "chartstockheader.h"

#include "chartpagestyle.h"
#include "chartview.h"
#include "globals.h"
#include "stocktable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QReadLocker>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVariant>

#include <algorithm>

namespace {

QString withoutMarket(const QString &code)
{
    if (code.startsWith(QLatin1String("SH")) || code.startsWith(QLatin1String("SZ")))
        return code.mid(2);
    return code;
}

struct Figures
{
    double change = 0;
    double percent = 0;
    bool known = true; // false: no previous close to divide by
};

// Change and percent against a record's previous close; price is the
// price the change is taken from.
Figures figuresFor(const Stock &record, double close, double price, Figures current)
{
    const double pre = record.preclose;
    if (pre <= 0.000001) {
        current.known = false;
        return current;
    }
    if (close > 0.000001) {
        current.change = price - pre;
        current.percent = current.change / pre * 100;
    } else {
        current.percent = record.inc;
    }
    return current;
}

} // namespace

StockHeaderTexts computeStockHeaderTexts(const StockHeaderValues &values, const StockHeaderViewState &view)
{
    StockHeaderTexts out;
    const QString v = (view.hasView ? view.code : values.code).trimmed().toUpper();
    const QString x = view.hasView ? view.indexSymbol.trimmed().toUpper() : QString();
    const QString b = withoutMarket(v);
    if (!values.latest || values.code != v)
        return out;

    QString c = values.code;
    QString n = values.name;
    const double p = values.close;
    Figures f{values.change, values.percent, true};
    bool indexFound = false;
    {
        QReadLocker lock(&stockTableLock);
        const auto idx = x.isEmpty() ? indexMap.end() : indexMap.find(x);
        if (idx != indexMap.end()) {
            indexFound = true;
            c = x;
            f = figuresFor(idx->second, p, p, f);
            if (n.isEmpty())
                n = idx->second.name;
        } else if (b.size() == 6) {
            const auto it = stockMap.find(b);
            if (it != stockMap.end()) {
                c = b;
                // The change of a stock is the table's live price against its
                // previous close.
                f = figuresFor(it->second, p, it->second.currentPrice, f);
                if (n.isEmpty())
                    n = it->second.name;
            }
        }
    }
    if (c.isEmpty())
        c = indexFound ? x : b;
    if (n.isEmpty())
        n = view.name.trimmed();

    out.update = true;
    out.code = c.trimmed().toUpper();
    out.name = n;
    out.price = QString::number(p, 'f', 2);
    if (!f.known) {
        out.change = QStringLiteral("--");
        out.percent = QStringLiteral("--");
        out.numberColor = skinColorTable.neutralTextColor;
        return out;
    }
    const double d = f.change;
    const double q = f.percent;
    if (d > 0.0000001)
        out.change = QStringLiteral("+%1").arg(d, 0, 'f', 2);
    else if (d < -0.0000001)
        out.change = QString::number(d, 'f', 2);
    else
        out.change = QStringLiteral("0.00");
    out.percent = QStringLiteral("(%1%2%)")
                      .arg(q > 0.0000001 ? QStringLiteral("+") : QString(), QString::number(q, 'f', 2));
    if (q > 0.000001)
        out.numberColor = QColor(QStringLiteral("#f23645"));
    else if (q < -0.000001)
        out.numberColor = skinColorTable.fallColor;
    else
        out.numberColor = skinColorTable.neutralTextColor;
    return out;
}

StockHeaderTexts computeQuoteHeaderTexts(const ViewQuote &quote, const StockHeaderViewState &view)
{
    QString code = view.hasView ? view.code.trimmed() : QString();
    if (code.isEmpty())
        code = quote.code;
    code = code.trimmed().toUpper();
    const QString indexSymbol = view.hasView ? view.indexSymbol.trimmed().toUpper() : QString();
    const QString lookup = indexSymbol.isEmpty() ? code : indexSymbol;
    const QString digits = withoutMarket(code);
    const bool useQuote = quote.valid && quote.code.trimmed().toUpper() == code;
    QString name = quote.name.trimmed();

    bool found = false;
    bool hasPrice = false;
    bool hasChange = false;
    double price = 0;
    double change = 0;
    double percent = 0;
    // What a record says; true when it had a price and a previous close.
    const auto take = [&](const Stock &record, const QString &shownCode) {
        found = true;
        code = shownCode;
        if (name.isEmpty() && !record.name.isEmpty())
            name = record.name;
        const double p = useQuote ? quote.close : double(record.currentPrice);
        const double pre = record.preclose;
        if (p > 0.000001) {
            hasPrice = true;
            price = p;
        }
        if (pre > 0.000001 && p > 0.000001) {
            price = p;
            change = p - pre;
            percent = change / pre * 100;
            hasChange = true;
        }
        return hasChange;
    };
    {
        QReadLocker lock(&stockTableLock);
        const auto idx = lookup.isEmpty() ? indexMap.end() : indexMap.find(lookup);
        if (idx == indexMap.end() || !take(idx->second, lookup)) {
            const auto it = digits.isEmpty() ? stockMap.end() : stockMap.find(digits);
            if (it != stockMap.end())
                take(it->second, digits);
        }
    }

    StockHeaderTexts out;
    out.update = true;
    out.code = code.isEmpty() ? QStringLiteral("--") : code;
    out.name = name.isEmpty() ? QStringLiteral("--") : name;
    out.numberColor = skinColorTable.neutralTextColor;
    out.price = found && hasPrice ? QString::number(price, 'f', 2) : QStringLiteral("--");
    out.change = QStringLiteral("--");
    out.percent = QStringLiteral("--");
    if (!hasChange)
        return out;
    out.change = (change > 0.000001 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', 2);
    out.percent = (percent > 0.000001 ? QStringLiteral("(+") : QStringLiteral("(")) + QString::number(percent, 'f', 2)
                  + QStringLiteral("%)");
    if (percent > 0.000001)
        out.numberColor = QColor(QStringLiteral("#f23645"));
    else if (percent < -0.000001)
        out.numberColor = skinColorTable.fallColor;
    return out;
}

ChartStockHeader::ChartStockHeader(bool withToggle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stoneRoomStockHeader"));
    // The skin sheets colour the header by its name.
    setAttribute(Qt::WA_StyledBackground, true);
    const double s = uiScaleFactor;
    setFixedHeight(std::max(1, int(30 * s)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 6, 0);
    layout->setSpacing(std::max(1, int(3 * s)) + 6);
    static const char *const names[5] = {"stockHeaderCode", "stockHeaderName", "stockHeaderPrice",
                                         "stockHeaderChange", "stockHeaderPercent"};
    for (int i = 0; i < 5; ++i) {
        labels[i] = new QLabel(QStringLiteral("--"), this);
        labels[i]->setObjectName(QLatin1String(names[i]));
        // A stock's name as the data gives it: text, never markup.
        labels[i]->setTextFormat(Qt::PlainText);
        labels[i]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        layout->addWidget(labels[i], 0, Qt::AlignBottom);
    }
    labels[1]->setContentsMargins(0, 0, 0, 3);
    labels[3]->setContentsMargins(0, 0, 0, 6);
    labels[4]->setContentsMargins(0, 0, 0, 6);
    layout->addStretch(1);
    if (withToggle) {
        toggle = new QToolButton(this);
        toggle->setObjectName(QStringLiteral("stoneRoomPanelToggle"));
        toggle->setAutoRaise(true);
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setToolTip(QStringLiteral("展开/收拢右侧区域"));
        toggle->setCheckable(true);
        toggle->setChecked(false);
        const ChartPageColors c = chartPageColors(skinIndex);
        applyToggleIcon(c.iconNormal, c.iconActive, chartPageSizes(s).icon);
        layout->addWidget(toggle, 0, Qt::AlignBottom);
        connect(toggle, &QToolButton::toggled, this, &ChartStockHeader::rightPanelCollapsedChanged);
    }
}

void ChartStockHeader::resetForStock(const QString &code, const QString &name)
{
    headerValues = StockHeaderValues();
    headerValues.code = code.toUpper();
    headerValues.name = name;
}

void ChartStockHeader::setLatestDaily(const QString &symbol, const QString &name, double close)
{
    headerValues.code = symbol.trimmed().toUpper();
    headerValues.name = name.trimmed();
    headerValues.close = close;
    headerValues.latest = true;
}

void ChartStockHeader::applyHeaderStyles()
{
    const double s = uiScaleFactor;
    const int large = std::max(1, int(19 * s));
    const int small = std::max(1, int(12 * s));
    const bool light = skinIndex == 0;
    const QString codeColor = light ? skinColorTable.neutralTextColor.name() : QStringLiteral("#ffb20c");
    const QString nameColor = light ? QStringLiteral("#404040") : QStringLiteral("#aaaaaa");
    labels[0]->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: 900;").arg(codeColor).arg(large));
    labels[1]->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px; font-weight: 400;").arg(nameColor).arg(small));
    labels[2]->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 900;").arg(large));
    for (int i : {3, 4})
        labels[i]->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 700;").arg(small));
    setNumberColor(skinColorTable.neutralTextColor);
}

void ChartStockHeader::setNumberColor(const QColor &color)
{
    for (int i : {2, 3, 4})
        labels[i]->setStyleSheet(
            QStringLiteral("color: %1; %2").arg(color.name(), labels[i]->property("xBaseStyle").toString()));
}

void ChartStockHeader::refreshHeader(const ChartView *view)
{
    StockHeaderViewState state;
    if (view) {
        state.hasView = true;
        state.code = view->code();
        state.name = view->name();
        state.indexSymbol = view->isIndexView() ? view->indexSymbol() : QString();
    }
    const StockHeaderTexts t = computeStockHeaderTexts(headerValues, state);
    if (t.update)
        showTexts(t);
    showHeader();
}

void ChartStockHeader::showTexts(const StockHeaderTexts &t)
{
    labels[0]->setText(t.code);
    labels[1]->setText(t.name);
    labels[2]->setText(t.price);
    labels[3]->setText(t.change);
    labels[4]->setText(t.percent);
    setNumberColor(t.numberColor);
}

void ChartStockHeader::showHeader()
{
    show();
    for (QLabel *label : labels)
        label->show();
    if (toggle)
        toggle->show();
    updateGeometry();
}

void ChartStockHeader::applyToggleIcon(const QColor &normal, const QColor &active, int iconSize)
{
    if (!toggle)
        return;
    toggle->setIcon(makePanelToggleIcon(QSize(iconSize, iconSize), normal, active));
    toggle->setIconSize(QSize(iconSize, iconSize));
    const int side = std::max(22, iconSize + 6);
    toggle->setFixedSize(side, side);
}

void ChartStockHeader::setRightPanelToggleChecked(bool checked)
{
    if (!toggle)
        return;
    const QSignalBlocker block(toggle);
    toggle->setChecked(checked);
}
