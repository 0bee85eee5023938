#pragma once

// Builds answers of the quote library byte for byte: a 200-byte header
// (kind text at 0, detail flag at 20, record count at 24, code or reason
// text at 28, name text at 52) followed by records: 500-byte quotes, 32-byte
// bars, 350-byte finance records, or raw bytes. Little-endian; texts are
// NUL-terminated UTF-16 cut to fit their slot.

#include <QByteArray>
#include <QString>

class WjfAnswerBuilder
{
public:
    struct Quote
    {
        QString code; // "SH600000"
        QString name;
        quint32 time = 0; // epoch seconds
        float open = 0;
        float high = 0;
        float low = 0;
        float price = 0;
        float volume = 0;
        float amount = 0;
        float singlePrice = 0;
        float bidQuantity = 0;
        bool singlePriceRecord = false;
        float preclose = 0;
        float limitUp = 0;
        float limitDown = 0;
    };
    struct Bar
    {
        quint32 time = 0; // epoch seconds
        float open = 0;
        float high = 0;
        float low = 0;
        float close = 0;
        float volume = 0;
        float amount = 0;
    };

    // A realtime quote of code at time: price on the previous close, opened
    // at the close, high and low spanning both, limits 10 % either side of
    // the close (to the fen), 5000 lots for 2,500,000.
    static Quote quoteAt(const QString &code, quint32 time, float price, float preclose);

    static constexpr int HeaderSize = 200;
    static constexpr int QuoteSize = 500;
    static constexpr int BarSize = 32;
    static constexpr int FinanceSize = 350;

    explicit WjfAnswerBuilder(const QString &kind);

    WjfAnswerBuilder &code(const QString &code);     // text at 28
    WjfAnswerBuilder &name(const QString &name);     // text at 52
    WjfAnswerBuilder &detailFlag(qint32 flag);       // int32 at 20
    // Overrides the record count at 24 (it counts the records added otherwise).
    WjfAnswerBuilder &count(qint32 count);

    WjfAnswerBuilder &quote(const Quote &q);
    WjfAnswerBuilder &bar(const Bar &b);
    WjfAnswerBuilder &finance(const QString &code, float circulatingShares);
    // Raw bytes appended to the record area; none counted.
    WjfAnswerBuilder &raw(const QByteArray &bytes);

    // Writes a text or number at an offset of the answer, growing it.
    WjfAnswerBuilder &textAt(int offset, const QString &text, int slotBytes);
    WjfAnswerBuilder &u16At(int offset, quint16 value);
    WjfAnswerBuilder &u32At(int offset, quint32 value);

    QByteArray bytes() const;

    static void putText(QByteArray &data, int offset, const QString &text, int slotBytes);
    static void putU16(QByteArray &data, int offset, quint16 value);
    static void putU32(QByteArray &data, int offset, quint32 value);
    static void putF32(QByteArray &data, int offset, float value);

private:
    QByteArray m_data;
    qint32 m_records = 0;
    qint32 m_countOverride = -1;
    bool m_hasOverride = false;
};
