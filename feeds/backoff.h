#pragma once

// The waits between tries of a link that is down: the first wait, doubled
// with every try, never above the cap. The tries are counted from the last
// time the link delivered, not from the last time it connected: a server
// that accepts and closes at once, or accepts and stays silent, is tried
// less and less often instead of at the first wait for ever.

#include <QtGlobal>

class Backoff
{
public:
    Backoff(int firstMs, int maxMs) { setDelays(firstMs, maxMs); }

    void setDelays(int firstMs, int maxMs)
    {
        firstDelay = qMax(1, firstMs);
        maxDelay = qMax(firstDelay, maxMs);
    }
    int first() const { return firstDelay; }
    int cap() const { return maxDelay; }

    // The wait before try number attempt (0 the first after a drop).
    static int delay(int attempt, int firstMs, int maxMs)
    {
        qint64 d = qMax(1, firstMs);
        for (int i = 0; i < attempt && d < maxMs; ++i)
            d *= 2;
        return int(qMin<qint64>(d, qMax(firstMs, maxMs)));
    }

    // The wait before the next try, which it counts.
    int next()
    {
        const int d = delay(tries, firstDelay, maxDelay);
        if (tries < 64) // the cap is long reached; the count must not wrap
            ++tries;
        return d;
    }
    // The link delivered: the next outage starts at the first wait.
    void reset() { tries = 0; }

private:
    int firstDelay = 1;
    int maxDelay = 1;
    int tries = 0; // tries since the link last delivered
};
