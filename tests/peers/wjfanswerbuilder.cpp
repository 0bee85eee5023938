/*
 * Assembles a binary answer in one growing byte array that starts as a zeroed header. The setters
 * write header fields in place, while quote(), bar() and finance() each append a fixed-size record
 * and raise the record count. All of them end in the static put functions, which grow the array
 * when needed and store little-endian. The count reaches the header only in bytes(), so calls can
 * be chained in any order as far as the header is concerned.
 */
#include "wjfanswerbuilder.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Grows data with zeros to at least size bytes; it never shortens it.
void ensure(QByteArray &data, int size)
{
    if (data.size() < size)
        data.append(QByteArray(size - data.size(), '\0'));
}

} // namespace

WjfAnswerBuilder::WjfAnswerBuilder(const QString &kind)
    : m_data(HeaderSize, '\0')
{
    putText(m_data, 0, kind, 20);
}

WjfAnswerBuilder &WjfAnswerBuilder::code(const QString &code)
{
    putText(m_data, 28, code, 24);
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::name(const QString &name)
{
    putText(m_data, 52, name, 126);
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::detailFlag(qint32 flag)
{
    putU32(m_data, 20, quint32(flag));
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::count(qint32 count)
{
    // The separate flag lets any number be forced, even 0 or -1, to build answers whose count
    // contradicts their records.
    m_countOverride = count;
    m_hasOverride = true;
    return *this;
}

WjfAnswerBuilder::Quote WjfAnswerBuilder::quoteAt(const QString &code, quint32 time, float price, float preclose)
{
    Quote q;
    q.code = code;
    q.time = time;
    q.open = preclose;
    q.high = std::max(price, preclose);
    q.low = std::min(price, preclose);
    q.price = price;
    q.volume = 5000;
    q.amount = 2.5e6f;
    q.preclose = preclose;
    // Multiplying by 110 gives the limit in hundredths, so rounding there leaves two decimals:
    // 12.34 gives 1357.4, then 1357, then 13.57. The lower limit goes 1110.6, 1111, 11.11.
    q.limitUp = std::round(preclose * 110.f) / 100.f;
    q.limitDown = std::round(preclose * 90.f) / 100.f;
    return q;
}

WjfAnswerBuilder &WjfAnswerBuilder::quote(const Quote &q)
{
    QByteArray r(QuoteSize, '\0');
    putText(r, 0, q.code, 24);
    putText(r, 24, q.name, 64);
    putU32(r, 88, q.time);
    putF32(r, 108, q.open);
    putF32(r, 112, q.high);
    putF32(r, 116, q.low);
    putF32(r, 120, q.price);
    putF32(r, 124, q.volume);
    putF32(r, 128, q.amount);
    putF32(r, 136, q.singlePrice);
    putF32(r, 296, q.bidQuantity);
    r[376] = q.singlePriceRecord ? char(1) : char(0);
    // From here the offsets are not multiples of four, so the fields are unaligned and must be
    // written bytewise, as putF32 does.
    putF32(r, 406, q.preclose);
    putF32(r, 410, q.limitUp);
    putF32(r, 414, q.limitDown);
    m_data.append(r);
    ++m_records;
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::bar(const Bar &b)
{
    QByteArray r(BarSize, '\0');
    putU32(r, 0, b.time);
    putF32(r, 4, b.open);
    putF32(r, 8, b.high);
    putF32(r, 12, b.low);
    putF32(r, 16, b.close);
    putF32(r, 20, b.volume);
    putF32(r, 24, b.amount);
    m_data.append(r);
    ++m_records;
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::finance(const QString &code, float circulatingShares)
{
    QByteArray r(FinanceSize, '\0');
    putText(r, 0, code, 24);
    putF32(r, 228, circulatingShares);
    m_data.append(r);
    ++m_records;
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::raw(const QByteArray &bytes)
{
    m_data.append(bytes);
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::textAt(int offset, const QString &text, int slotBytes)
{
    // Writing past the end moves the place of later records: a 24-byte slot at 200 makes the next
    // record start at 224.
    putText(m_data, offset, text, slotBytes);
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::u16At(int offset, quint16 value)
{
    putU16(m_data, offset, value);
    return *this;
}

WjfAnswerBuilder &WjfAnswerBuilder::u32At(int offset, quint32 value)
{
    putU32(m_data, offset, value);
    return *this;
}

QByteArray WjfAnswerBuilder::bytes() const
{
    // Works on a copy, so the builder can go on afterwards. Whatever u32At() put at 24 is replaced
    // here.
    QByteArray out = m_data;
    putU32(out, 24, quint32(m_hasOverride ? m_countOverride : m_records));
    return out;
}

void WjfAnswerBuilder::putText(QByteArray &data, int offset, const QString &text, int slotBytes)
{
    // One UTF-16 unit is kept back for the terminator: a 24-byte slot holds 11 units. The qMax
    // keeps slots under two bytes from giving a negative count.
    const int chars = qMax(0, qMin(text.size(), slotBytes / 2 - 1));
    ensure(data, offset + slotBytes);
    // Clears the whole slot, so a shorter text leaves nothing of a longer one and the terminator
    // is in place.
    std::memset(data.data() + offset, 0, size_t(slotBytes));
    for (int i = 0; i < chars; ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), data.data() + offset + 2 * i);
}

void WjfAnswerBuilder::putU16(QByteArray &data, int offset, quint16 value)
{
    ensure(data, offset + 2);
    qToLittleEndian<quint16>(value, data.data() + offset);
}

void WjfAnswerBuilder::putU32(QByteArray &data, int offset, quint32 value)
{
    ensure(data, offset + 4);
    qToLittleEndian<quint32>(value, data.data() + offset);
}

void WjfAnswerBuilder::putF32(QByteArray &data, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    putU32(data, offset, bits);
}
