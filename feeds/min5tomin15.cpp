#include "min5tomin15.h"

#include "savefile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int recordSize = 32;

float f32At(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void putF32(char *p, float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    qToLittleEndian<quint32>(bits, p);
}

LcBar barAt(const char *p)
{
    LcBar b;
    b.date = qFromLittleEndian<quint16>(p);
    b.minutes = qFromLittleEndian<quint16>(p + 2);
    b.open = f32At(p + 4);
    b.high = f32At(p + 8);
    b.low = f32At(p + 12);
    b.close = f32At(p + 16);
    b.amount = f32At(p + 20);
    b.volume = qFromLittleEndian<qint32>(p + 24);
    return b;
}

} // namespace

bool convertMin5FileToMin15(const QString &inputPath, const QString &outputPath,
                            QVector<LcBar> &bars)
{
    QFile in(inputPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    bars.clear();
    const QByteArray data = in.readAll();
    in.close();
    // A torn last record (fewer than 32 bytes) is not a record.
    const int n = data.size() / recordSize;
    bars.reserve(n);
    for (int i = 0; i < n; ++i)
        bars.append(barAt(data.constData() + i * recordSize));

    // Each bar joins the fifteen-minute bar of its day that ends at or after
    // it (09:35, 09:40 and 09:45 make 09:45): a bar missing from the file or
    // a day that ends early never shifts the groups that follow, and no
    // group holds two days. The last group of the file is written only whole,
    // as it may still be forming.
    const auto slotOf = [](const LcBar &b) { return (b.minutes + 14) / 15 * 15; };
    QByteArray outData;
    outData.reserve((n / 3 + 1) * recordSize);
    LcBar group;
    int groupSlot = 0;
    int groupBars = 0;
    quint32 volume = 0; // wraps like the file's 32-bit field instead of overflowing
    const auto writeGroup = [&] {
        char r[recordSize] = {};
        qToLittleEndian<quint16>(group.date, r);
        qToLittleEndian<quint16>(quint16(groupSlot), r + 2);
        putF32(r + 4, group.open);
        putF32(r + 8, group.high);
        putF32(r + 12, group.low);
        putF32(r + 16, group.close);
        putF32(r + 20, group.amount);
        qToLittleEndian<quint32>(volume, r + 24);
        outData.append(r, recordSize);
    };
    for (int i = 0; i < n; ++i) {
        const LcBar &b = bars.at(i);
        const int slot = slotOf(b);
        if (groupBars == 0 || b.date != group.date || slot != groupSlot) {
            if (groupBars > 0)
                writeGroup();
            group = b;
            groupSlot = slot;
            groupBars = 1;
            volume = quint32(b.volume);
            continue;
        }
        group.amount += b.amount;
        volume += quint32(b.volume);
        group.close = b.close;
        if (b.high > group.high)
            group.high = b.high;
        if (b.low < group.low)
            group.low = b.low;
        ++groupBars;
    }
    if (groupBars >= 3)
        writeGroup();

    return writeFileWhole(outputPath, outData);
}
