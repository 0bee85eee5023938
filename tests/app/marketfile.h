#pragma once

// One day of the web API's market file ("api/getfile=market"), as the
// server sends it: yyyymmdd, then the rising, falling, limit-up and
// limit-down counts times 100, each a little-endian int32.

#include <QByteArray>
#include <QtEndian>

namespace TestSupport {

inline QByteArray marketRecord(qint32 day, qint32 up, qint32 down, qint32 limitUp, qint32 limitDown)
{
    QByteArray b(20, '\0');
    const qint32 values[] = {day, up, down, limitUp, limitDown};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian(values[i], b.data() + 4 * i);
    return b;
}

} // namespace TestSupport
