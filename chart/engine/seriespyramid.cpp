/*
 * Finds the positions of the lowest and highest value in a range without reading each value. The
 * constructor stores the positions for blocks of 4 values, then 8, 16 and so on, and extremes
 * covers a range with the largest blocks that fit. Only positions are kept, so a query needs the
 * same values the pyramid was built from. The cache ties each pyramid to its series buffer and
 * drops it in sweep.
 */
#include "seriespyramid.h"

#include <cmath>

namespace {

constexpr int BaseShift = 2; // the smallest block holds 4 values

} // namespace

bool SeriesPyramid::takes(double v) const
{
    // NaN fails either test.
    return m_positive ? v > 0 : std::isfinite(v);
}

SeriesPyramid::SeriesPyramid(const QVector<double> &values, bool takesOnlyPositive)
    : m_size(values.size()), m_positive(takesOnlyPositive)
{
    const double *v = values.constData();
    // Values after the last full block are in no block, and extremes reads them singly. Ten values
    // give two blocks, with positions 8 and 9 left over.
    int blocks = m_size >> BaseShift;
    if (blocks == 0)
        return;
    QVector<qint32> low(blocks), high(blocks);
    for (int b = 0; b < blocks; ++b) {
        const int a = b << BaseShift;
        int lo = -1, hi = -1;
        for (int i = a; i < a + (1 << BaseShift); ++i) {
            // One value that is not taken marks the whole block with -1, which makes any query
            // using it fail.
            if (!takes(v[i])) {
                lo = hi = -1;
                break;
            }
            if (lo < 0) {
                lo = hi = i;
            } else if (v[i] < v[lo]) {
                lo = i;
            } else if (v[i] > v[hi]) {
                hi = i;
            }
        }
        low[b] = lo;
        high[b] = hi;
    }
    m_low.append(low);
    m_high.append(high);
    // An odd last block has no partner and is dropped: 5 blocks give 2, then 1.
    while ((blocks /= 2) > 0) {
        const QVector<qint32> &pl = m_low.last(), &ph = m_high.last();
        QVector<qint32> l(blocks), h(blocks);
        for (int b = 0; b < blocks; ++b) {
            const qint32 l0 = pl[2 * b], l1 = pl[2 * b + 1], h0 = ph[2 * b], h1 = ph[2 * b + 1];
            // Testing the lows is enough, since a block's high is -1 exactly when its low is.
            if (l0 < 0 || l1 < 0) {
                l[b] = h[b] = -1;
                continue;
            }
            // The earlier block wins a tie.
            l[b] = v[l1] < v[l0] ? l1 : l0;
            h[b] = v[h1] > v[h0] ? h1 : h0;
        }
        m_low.append(l);
        m_high.append(h);
    }
}

bool SeriesPyramid::extremes(const QVector<double> &values, int a, int b, int &low, int &high) const
{
    // On this return low and high are untouched; a later failure may leave them partly filled, so
    // use them only after true.
    if (a < 0 || b > m_size || a >= b || values.size() != m_size)
        return false;
    const double *v = values.constData();
    low = high = -1;
    // Left to right, so a later equal value never replaces an earlier one.
    auto take = [&](int lo, int hi) {
        if (low < 0) {
            low = lo;
            high = hi;
            return;
        }
        if (v[lo] < v[low])
            low = lo;
        if (v[hi] > v[high])
            high = hi;
    };
    int i = a;
    while (i < b) {
        // The largest aligned block that starts at i and ends by b.
        int level = -1;
        for (int k = 0; k < m_low.size(); ++k) {
            const int shift = k + BaseShift;
            // Larger blocks need stricter alignment and more room, so the first misfit ends the
            // search. For 3 to 13 the steps are 3 alone, 4 to 7, 8 to 11, then 12 alone.
            if ((i & ((1 << shift) - 1)) != 0 || i + (1 << shift) > b)
                break;
            level = k;
        }
        if (level < 0) {
            if (!takes(v[i]))
                return false;
            take(i, i);
            ++i;
            continue;
        }
        const int block = i >> (level + BaseShift);
        const qint32 lo = m_low[level][block];
        if (lo < 0)
            return false;
        take(lo, m_high[level][block]);
        i += 1 << (level + BaseShift);
    }
    return true;
}

qint64 SeriesPyramid::bytes() const
{
    qint64 n = 0;
    for (const QVector<qint32> &level : m_low)
        n += level.size();
    // Doubled because the highs have the same level sizes as the lows.
    return 2 * n * qint64(sizeof(qint32));
}

const SeriesPyramid &SeriesPyramidCache::of(const QVector<double> &values, bool takesOnlyPositive)
{
    // The two rules have separate maps, as one buffer can give a different pyramid under each.
    auto &entries = m_entries[takesOnlyPositive ? 1 : 0];
    auto it = entries.find(values.constData());
    if (it != entries.end() && it->second.values.size() == values.size() && it->second.values.isSharedWith(values)) {
        return it->second.pyramid;
    }
    ++m_builds;
    Entry &e = entries[values.constData()];
    // This shared copy keeps the buffer alive, so its address cannot pass to another series while
    // the entry exists. It also makes a write through the caller's vector detach to a new buffer,
    // which then gets its own pyramid.
    e.values = values;
    e.pyramid = SeriesPyramid(values, takesOnlyPositive);
    return e.pyramid;
}

// An entry survives while its caller still holds the unchanged vector, and so does a reference
// returned by of.
void SeriesPyramidCache::sweep()
{
    // A buffer only the cache still holds belongs to a series that was
    // replaced or changed: nothing can ask for it again.
    for (auto &entries : m_entries) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.values.isDetached())
                it = entries.erase(it);
            else
                ++it;
        }
    }
}

// Counts the stored positions only, not the series buffers the entries keep alive.
qint64 SeriesPyramidCache::bytes() const
{
    qint64 n = 0;
    for (const auto &entries : m_entries)
        for (const auto &e : entries)
            n += e.second.pyramid.bytes();
    return n;
}
