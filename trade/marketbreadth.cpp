// ThreadRead::countupdownlimit: the market's breadth and its hot industries
// and concepts.

#include "threadread.h"

#include "breadth.h"
#include "prices.h"
#include "stocktable.h"

#include <QHash>
#include <QMutexLocker>
#include <QReadLocker>

#include <algorithm>
#include <vector>

namespace {

// Groups of strong stocks by a text, in the order each text was first met.
class Groups
{
public:
    void add(const QString &key)
    {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            ++groups[size_t(*it)].second;
            return;
        }
        index.insert(key, int(groups.size()));
        groups.emplace_back(key, 1);
    }
    // The names, largest group first; equal groups keep the order met.
    QStringList names(int limit) const
    {
        std::vector<std::pair<QString, int>> sorted = groups;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        QStringList out;
        for (const auto &g : sorted) {
            if (out.size() == limit)
                break;
            out << g.first;
        }
        return out;
    }

private:
    QHash<QString, int> index;
    std::vector<std::pair<QString, int>> groups;
};

} // namespace

void ThreadRead::countupdownlimit()
{
    int total = 0, up = 0, down = 0, limitUp = 0, limitDown = 0;
    Groups industries;
    Groups concepts;
    {
        QReadLocker lock(&stockTableLock);
        total = int(stockList.size());
        for (const Stock *s : stockList) {
            if (!s)
                continue;
            // Changes at the hundredth of a percent, as they are quoted.
            const qint64 change = Prices::hundredthsOf(s->inc);
            if (change > 0) {
                ++up;
                if (change >= 500 || Prices::hundredthsOf(s->openinc) >= 500) {
                    industries.add(s->industry);
                    if (!s->nvt2arrs.isEmpty())
                        concepts.add(s->nvt2arrs);
                }
            } else if (change < 0) {
                ++down;
            }
            if (s->atLimitDown)
                ++limitDown;
            if (s->atLimitUp)
                ++limitUp;
        }
    }
    const QStringList hot = industries.names(-1);
    const QStringList hotConcepts = concepts.names(7);
    QMutexLocker lock(&breadthMutex);
    breadthTotalCount = total;
    breadthUpCount = up;
    breadthDownCount = down;
    breadthLimitUpCount = limitUp;
    breadthLimitDownCount = limitDown;
    hotIndustryList = hot;
    hotIndustryTop3 = hot.mid(0, 3);
    hotIndustryTop5 = hot.mid(0, 5);
    hotConceptList = hotConcepts;
}
