#include "crc16x25.h"

#include <QtEndian>

#include <array>

namespace {

using Tables = std::array<std::array<quint16, 256>, 8>;

// tables[0] is the byte-at-a-time table of the reflected polynomial;
// tables[k][b] is the CRC of byte b followed by k zero bytes, so eight bytes
// fold in with eight lookups and no dependency between them.
constexpr Tables makeTables()
{
    Tables t{};
    for (int b = 0; b < 256; ++b) {
        quint16 crc = quint16(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
        t[0][size_t(b)] = crc;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (size_t b = 0; b < 256; ++b) {
            const quint16 prev = t[k - 1][b];
            t[k][b] = quint16((prev >> 8) ^ t[0][prev & 0xff]);
        }
    }
    return t;
}

constexpr Tables tables = makeTables();

} // namespace

quint16 crc16X25(const void *data, std::size_t size)
{
    const uchar *p = static_cast<const uchar *>(data);
    quint32 crc = 0xffff;
    for (; size >= 8; size -= 8, p += 8) {
        const quint32 lo = qFromLittleEndian<quint32>(p) ^ crc;
        const quint32 hi = qFromLittleEndian<quint32>(p + 4);
        crc = quint32(tables[7][lo & 0xff]) ^ tables[6][(lo >> 8) & 0xff] ^ tables[5][(lo >> 16) & 0xff]
              ^ tables[4][lo >> 24] ^ tables[3][hi & 0xff] ^ tables[2][(hi >> 8) & 0xff]
              ^ tables[1][(hi >> 16) & 0xff] ^ tables[0][hi >> 24];
    }
    for (; size > 0; --size, ++p)
        crc = (crc >> 8) ^ tables[0][(crc ^ *p) & 0xff];
    return quint16(~crc);
}
