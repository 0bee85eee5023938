#pragma once

#include <QVector>

#include <unordered_map>

// The lowest and highest value of any stretch of a series in O(log n): the
// first index of the lowest and of the highest value of every aligned block of
// 4, 8, 16 ... values. A dense frame asks it once per pixel column instead of
// reading every bar behind the column.
class SeriesPyramid
{
public:
    SeriesPyramid() = default;
    // takesOnlyPositive: only values above 0 count (the band lines' rule);
    // otherwise every finite value does.
    SeriesPyramid(const QVector<double> &values, bool takesOnlyPositive);

    // The first index of the lowest and of the highest value of values[a .. b-1].
    // False when a value there is not taken: the caller then reads the bars.
    // values is the series the pyramid was built from.
    bool extremes(const QVector<double> &values, int a, int b, int &low, int &high) const;
    int size() const { return m_size; }
    qint64 bytes() const;

private:
    bool takes(double v) const;

    int m_size = 0;
    bool m_positive = false;
    // Level k holds the blocks of 4 << k values; -1 where a block holds a
    // value not taken.
    QVector<QVector<qint32>> m_low;
    QVector<QVector<qint32>> m_high;
};

// The pyramids of the series one widget draws. A series is known by its data:
// the cache keeps a shallow copy of each vector it serves, so the buffer cannot
// be freed and reused, and any write to the widget's copy detaches it to a new
// buffer, which is a miss. A stale pyramid therefore cannot be served.
// An entry stays while its series is held elsewhere, so zooming in and out
// again builds nothing.
class SeriesPyramidCache
{
public:
    const SeriesPyramid &of(const QVector<double> &values, bool takesOnlyPositive);
    // Drops the entries whose buffer only the cache still holds.
    void sweep();
    int builds() const { return m_builds; }
    qint64 bytes() const;

private:
    struct Entry
    {
        QVector<double> values; // keeps the buffer alive and unchanged
        SeriesPyramid pyramid;
    };
    std::unordered_map<const double *, Entry> m_entries[2];
    int m_builds = 0;
};
