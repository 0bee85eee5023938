#pragma once

// The trades text of a tactic-pool stock: the buys and sells the user made
// in it, as one text of records "side|yyyy-MM-dd HH:mm|price|quantity"
// joined by ",". It is stored in the pool table's trades column, carried by
// the share JSON and the tree exchange files, typed in the edit-stock dialog
// and built from broker trade exports.
//
// Input may hold line breaks ("\r\n" or "\n") between records, blank parts,
// blanks around fields and an upper-case side; the canonical form has none
// of them. A bare "\r" separates nothing.
//
// Pure functions; no widgets.

#include <QChar>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

using TradesText = QString;

// One trade record.
struct TradeRecord
{
    QChar side;         // 'b' buy or 's' sell
    QDateTime time;     // the market's date and minute
    double price = 0;   // > 0, finite
    qint64 quantity = 0; // > 0
};

// Why a record was refused. Each reader words it: the tactic pools with the
// messages of tradesErrorText, the training room's trade markers with its own.
enum class TradesTextError { None, Format, Side, Time, Price, Quantity };

struct TradesTextParse
{
    QVector<TradeRecord> records; // the records before the first bad one
    TradesTextError error = TradesTextError::None;
    int recordNumber = 0; // 1-based number of the bad record among the non-blank ones
    QString recordText;   // the bad record, trimmed
    bool ok() const { return error == TradesTextError::None; }
};

// Reads a trades text; stops at the first bad record.
TradesTextParse parseTradesText(const QString &text);

// The tactic pools' message for a failed parse (empty for success).
QString tradesErrorText(const TradesTextParse &parse);

// Checks a trades text and gives its canonical form. True: normalized holds
// it (empty for a text without records) and error is untouched. False: error
// holds the message of the first bad record and normalized is untouched.
bool normalizeTradesText(const QString &text, QString &normalized, QString &error);

// Price as the canonical form prints it: two decimals, trailing zeros and
// point removed (10.5, 12). A price under half a cent keeps six significant
// digits (0.0049), so the text of a price is never the refused "0". Defined
// for any input: 0, a negative price, NaN and infinity print as "0", "-1",
// "nan" and "inf", which the grammar refuses.
QString formatTradesPrice(double price);

// The summed broker trades of one import, by six-character code.
struct BrokerSideTotals
{
    qint64 quantity = 0;
    // Sum of quantity × price; NaN once a record without a valid price was
    // summed, so that no later fill can average the bad price away.
    double amount = 0;
};

struct BrokerStockTrades
{
    QString name; // the first non-empty name seen
    // Minute (seconds 0) → side ('b' or 's') → totals.
    QMap<QDateTime, QMap<char, BrokerSideTotals>> minutes;
};

using BrokerTradeBook = QMap<QString, BrokerStockTrades>;

// One line "code|name|trades" per stock with at least one record whose
// summed quantity is positive, in ascending code order; within a minute the
// buy comes before the sell; prices are the average with at most three
// decimals (an average under half a tenth of a cent keeps six significant
// digits; one that is no price prints as the grammar refuses it, so the
// import fails that line); "|" and line breaks in a name become blanks.
QStringList formatTradeRecords(const BrokerTradeBook &book);
