/*
 * Turns a chart view's last reported bar and the in-memory stock table into the five label texts
 * of a one-line header. The work runs in steps: headerRecordOf picks the table record,
 * headerFiguresOf picks one price and change from record and bar, and a compute function formats
 * them for showTexts. The record is a pointer into a shared map, so both compute functions look it
 * up and read it within one hold of stockTableLock and format after releasing it.
 * applyHeaderStyles has to run before the number labels get their full style, since it stores the
 * font part that setNumberColor joins to each colour.
 */
#include "chartstockheader.h"

#include "chartpagestyle.h"
#include "chartview.h"
#include "clock.h"
#include "globals.h"
#include "marketday.h"
#include "markettime.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QReadLocker>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Only the upper-case prefixes count, so the compute functions upper-case a code first. "SH600000"
// gives "600000"; a bare "600000" comes back unchanged, which headerRecordOf uses to tell whether
// a market was given.
QString withoutMarket(const QString &code)
{
    if (code.startsWith(QLatin1String("SH")) || code.startsWith(QLatin1String("SZ")))
        return code.mid(2);
    return code;
}

} // namespace

const Stock *headerRecordOf(const QString &code, const QString &indexSymbol, QString *foundKey)
{
    // The index table is asked first even without an index symbol, because the code itself may be
    // an index key.
    const QString lookup = indexSymbol.isEmpty() ? code : indexSymbol;
    if (!lookup.isEmpty()) {
        const auto idx = indexMap.find(lookup);
        if (idx != indexMap.end()) {
            if (foundKey)
                *foundKey = lookup;
            return &idx->second;
        }
    }
    // An index view stops here when its symbol has no record. Going on to the digits could put a
    // share's price under the index's name.
    if (!indexSymbol.isEmpty())
        return nullptr;
    const QString digits = withoutMarket(code);
    // A code that carried a prefix must agree with the exchange of its digits, or it names
    // something other than that stock. A bare code equals its digits and skips the check.
    if (digits != code && StockCode::exchangeOf(digits) != code.left(2))
        return nullptr;
    const auto it = digits.isEmpty() ? stockMap.end() : stockMap.find(digits);
    if (it == stockMap.end())
        return nullptr;
    if (foundKey)
        *foundKey = digits;
    return &it->second;
}

bool isOtherDayThan(const Stock *record, const QString &barDate)
{
    // cursorBarOf leaves the date empty for an unknown bar, which parses as invalid here.
    // Answering false then lets headerFiguresOf use the record's figures.
    const QDate bar = QDate::fromString(barDate, Qt::ISODate);
    if (!bar.isValid())
        return false;
    // A record quoted before the running market day began has been renewed
    // for the new day (its previous close is the day before's close): its
    // figures are today's, whatever its quote time says.
    const qint64 quoted = record ? record->quoteTime : 0;
    const bool renewed = quoted > 0 && quoted < marketDayStartSecs.load();
    // A quote from the running market day gives its own date; a renewed record, a quote time of 0
    // and a null record all give today. On a Monday whose market day has begun, a record last
    // quoted on Friday counts as Monday's, so a Friday bar is of another day and a Monday bar is
    // not.
    const QDate day = quoted > 0 && !renewed ? MarketTime::fromEpoch(quoted).date : Clock::now().date();
    return bar != day;
}

HeaderFigures headerFiguresOf(const Stock *record, const CursorBar &bar)
{
    HeaderFigures f;
    if (record && !isOtherDayThan(record, bar.date)) {
        // The price the stock trades at, with its own change against the
        // day's previous close: a chart under 后复权 shows the latest close
        // adjusted, never a traded price.
        const double traded = !bar.known                     ? double(record->currentPrice)
                              : std::isnan(bar.tradedClose) ? bar.close
                                                            : bar.tradedClose;
        // A price of 0 counts as none and falls through to the bar's own figures; when no bar is
        // known either, the result stays empty.
        if (traded > 0.000001) {
            f.hasPrice = true;
            f.price = traded;
            const double pre = record->preclose;
            // Without a previous close the price is still returned, with hasChange false. The
            // bar's own change is not put in its place, as it may be on the chart's adjusted
            // basis.
            if (pre > 0.000001) {
                f.hasChange = true;
                f.change = f.price - pre;
                f.percent = f.change / pre * 100;
            }
            return f;
        }
    }
    if (!bar.known)
        return f;
    // The bar's own close and change, of the prices the chart shows (a
    // minute bar's change is against the minute before: none of a day).
    f.price = bar.close;
    f.hasPrice = bar.close > 0.000001;
    f.change = bar.change;
    f.percent = bar.percent;
    // change and percent are filled in even when this is false, so a reader has to test the flag
    // before using them.
    f.hasChange = f.hasPrice && !bar.minute;
    return f;
}

namespace {

// Rise red, the skin's fall colour, or its neutral text colour.
QColor numberColorOf(double percent)
{
    // The narrow band around 0 keeps rounding residue neutral. The skin table is read at each
    // call, so texts computed before a skin change keep the old colour.
    if (percent > 0.000001)
        return QColor(QStringLiteral("#f23645"));
    if (percent < -0.000001)
        return skinColorTable.fallColor;
    return skinColorTable.neutralTextColor;
}

} // namespace

// Fills only the change, the percent and the colour; the other fields stay as the caller set them.
// QString::number writes the minus itself, so only the plus is added: -0.5 and -5 give "-0.50" and
// "(-5.00%)", while zeros give "0.00" and "(0.00%)".
void setHeaderChangeTexts(StockHeaderTexts &out, double change, double percent)
{
    out.change = (change > 0.000001 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', 2);
    out.percent = (percent > 0.000001 ? QStringLiteral("(+") : QStringLiteral("(")) + QString::number(percent, 'f', 2)
                  + QStringLiteral("%)");
    out.numberColor = numberColorOf(percent);
}

StockHeaderTexts computeStockHeaderTexts(const StockHeaderValues &values, const StockHeaderViewState &view)
{
    StockHeaderTexts out;
    const QString v = (view.hasView ? view.code : values.code).trimmed().toUpper();
    const QString x = view.hasView ? view.indexSymbol.trimmed().toUpper() : QString();
    const QString b = withoutMarket(v);
    // Nothing is updated until the values belong to the stock on view. Whole codes are compared,
    // so "600000" does not match "SH600000".
    if (!values.latest || values.code != v)
        return out;

    QString c = values.code;
    QString n = values.name;
    const CursorBar bar = cursorBarOf(values, true);
    HeaderFigures f;
    bool indexFound = false;
    {
        QReadLocker lock(&stockTableLock);
        QString key;
        const Stock *record = headerRecordOf(v, x, &key);
        if (record) {
            indexFound = key.size() > 6;
            // The code shown is the key of the record: "SH600000" found in the stock table shows
            // as "600000", while a code found in the index table keeps its prefix.
            c = key;
            if (n.isEmpty())
                n = record->name;
        }
        // This also runs with a null record, and the bar's own close and change then fill the
        // header. computeQuoteHeaderTexts differs: it shows "--" without a record.
        f = headerFiguresOf(record, bar);
    }
    if (c.isEmpty())
        c = indexFound ? x : b;
    if (n.isEmpty())
        n = view.name.trimmed();

    out.update = true;
    out.code = c.trimmed().toUpper();
    out.name = n;
    out.price = f.hasPrice ? QString::number(f.price, 'f', 2) : QStringLiteral("--");
    if (!f.hasChange) {
        out.change = QStringLiteral("--");
        out.percent = QStringLiteral("--");
        out.numberColor = skinColorTable.neutralTextColor;
        return out;
    }
    const double d = f.change;
    const double q = f.percent;
    // A change within the band prints as a plain "0.00", so a tiny negative remainder never shows
    // a minus sign.
    if (d > 0.0000001)
        out.change = QStringLiteral("+%1").arg(d, 0, 'f', 2);
    else if (d < -0.0000001)
        out.change = QString::number(d, 'f', 2);
    else
        out.change = QStringLiteral("0.00");
    out.percent = QStringLiteral("(%1%2%)")
                      .arg(q > 0.0000001 ? QStringLiteral("+") : QString(), QString::number(q, 'f', 2));
    out.numberColor = numberColorOf(q);
    return out;
}

StockHeaderTexts computeQuoteHeaderTexts(const ViewQuote &quote, const StockHeaderViewState &view)
{
    QString code = view.hasView ? view.code.trimmed() : QString();
    if (code.isEmpty())
        code = quote.code;
    code = code.trimmed().toUpper();
    const QString indexSymbol = view.hasView ? view.indexSymbol.trimmed().toUpper() : QString();
    // A quote left from another stock must not stand for the cursor bar. When the codes differ the
    // bar is passed as unknown, and headerFiguresOf falls back to the record's current price.
    const bool useQuote = quote.valid && quote.code.trimmed().toUpper() == code;
    QString name = quote.name.trimmed();

    bool found = false;
    HeaderFigures f;
    {
        QReadLocker lock(&stockTableLock);
        QString key;
        // Only the instrument's own record: an index without its previous
        // close yet shows no figures, never those of the stock of its digits.
        if (const Stock *record = headerRecordOf(code, indexSymbol, &key)) {
            found = true;
            code = key;
            if (name.isEmpty() && !record->name.isEmpty())
                name = record->name;
            f = headerFiguresOf(record, cursorBarOf(quote, useQuote));
        } else if (!indexSymbol.isEmpty()) {
            // An index without a record still shows its own symbol, with "--" for the figures.
            code = indexSymbol;
        }
    }

    StockHeaderTexts out;
    out.update = true;
    out.code = code.isEmpty() ? QStringLiteral("--") : code;
    out.name = name.isEmpty() ? QStringLiteral("--") : name;
    out.numberColor = skinColorTable.neutralTextColor;
    out.price = found && f.hasPrice ? QString::number(f.price, 'f', 2) : QStringLiteral("--");
    out.change = QStringLiteral("--");
    out.percent = QStringLiteral("--");
    // f is filled only where a record was found, so passing this test also implies found.
    if (!f.hasChange)
        return out;
    setHeaderChangeTexts(out, f.change, f.percent);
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
    // This order fixes the label indices that showTexts, the accessors and the styling rely on: 0
    // code, 1 name, 2 price, 3 change, 4 percent.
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
    // All labels sit on the bottom edge; these margins raise the ones in the smaller font beside
    // the large code and price.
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
        // A checked toggle means a collapsed panel, as the flag is passed on unchanged. Connecting
        // after the initial state is set keeps construction silent.
        connect(toggle, &QToolButton::toggled, this, &ChartStockHeader::rightPanelCollapsedChanged);
    }
}

void ChartStockHeader::resetForStock(const QString &code, const QString &name)
{
    // Replacing the whole struct also clears the latest flag, the date and the traded close, so no
    // figure of the previous stock survives.
    headerValues = StockHeaderValues();
    headerValues.code = code.toUpper();
    headerValues.name = name;
}

void ChartStockHeader::setLatestDaily(const QString &symbol, const QString &name, double close, double change,
                                      double percent, const QString &date, bool minute, double tradedClose)
{
    headerValues.tradedClose = tradedClose;
    // The code is stored trimmed and in upper case, the form computeStockHeaderTexts compares
    // with. Nothing is repainted until refreshHeader runs.
    headerValues.code = symbol.trimmed().toUpper();
    headerValues.name = name.trimmed();
    headerValues.close = close;
    headerValues.change = change;
    headerValues.percent = percent;
    headerValues.date = date;
    headerValues.minute = minute;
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
    // setStyleSheet replaces a label's whole sheet, so the font part is kept in a property and
    // joined again at each colour change.
    labels[2]->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 900;").arg(large));
    for (int i : {3, 4})
        labels[i]->setProperty("xBaseStyle", QStringLiteral("font-size: %1px; font-weight: 700;").arg(small));
    // The numbers turn neutral here and regain their rise or fall colour only with the next
    // showTexts.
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
    // Without a view the state is empty and the header's own code is used, so the code check
    // passes by itself.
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
    // The button leaves 6 pixels around the icon but is never under 22: an icon of 14 gives 22,
    // one of 20 gives 26.
    const int side = std::max(22, iconSize + 6);
    toggle->setFixedSize(side, side);
}

void ChartStockHeader::setRightPanelToggleChecked(bool checked)
{
    if (!toggle)
        return;
    // Setting the state from code must not emit rightPanelCollapsedChanged, or a handler that
    // syncs the toggle would be called back by its own change.
    const QSignalBlocker block(toggle);
    toggle->setChecked(checked);
}
