#pragma once

#include "klinedata.h"
#include "pricescale.h"

#include <QString>

// The horizontal side of a chart, as plain arithmetic the chart widget
// delegates to and a test can call without a widget: which bar slots are in
// view, the empty slots kept right of the last bar, the replay limit, the
// maps between bar index, x pixel and time key, and the extremes in view.

// The window over the shown bars. A slot is one bar position across the
// plot; slots past the last bar form the right blank area.
class ChartViewWindow
{
public:
    static constexpr int DefaultVisibleCount = 210;
    static constexpr int MaxFreshVisibleCount = 420; // slots of an empty chart, cap of a fresh window
    static constexpr int MinVisibleCount = 12;       // smallest window of every zoom path
    static constexpr int ZoomStepSlots = 30;

    int startIndex = 0;    // index of the first slot in view
    int visibleCount = DefaultVisibleCount;
    int rightBlankBars = 0; // empty slots right of the last bar
    int limitIndex = -1;   // replay limit: last bar shown, -1 none

    // At most half the window may be blank (none with one slot or less).
    int rightBlankLimit() const;
    // Slots that may hold data: max(1, visibleCount - rightBlankBars).
    int dataSlotCount() const;
    // First and last slot of the data range in view over barCount bars; the
    // last is cut at the final bar, so last < first means no bar is in view.
    int firstDataSlot() const;
    int lastDataSlot(int barCount) const;

    // Brings the window back into range for barCount bars; the blank area is
    // whatever part of the window lies past the last bar, at most half of it.
    // Returns the new rightBlankBars.
    int clamp(int barCount);

    // Narrows (steps > 0) or widens the window by ZoomStepSlots per step,
    // keeping the last data slot in place. Does not clamp.
    void zoom(int steps, int barCount);

    // Places the start so that bar lastIndex ends the data slots.
    void endAt(int lastIndex);
};

// Between bar index and x pixel for one window and plot width.
class ChartXMap
{
public:
    ChartXMap() = default;
    // left: the plot's left edge; right: its right edge (widget width - right margin).
    ChartXMap(int left, int right, int startIndex, int visibleCount);

    int left() const { return m_left; }
    int right() const { return m_right; }
    int plotWidth() const { return m_right - m_left; }
    // Plot width per slot; 0 without slots.
    double slotWidth() const { return m_slotWidth; }
    // Half the candle body width: at least 1 pixel.
    int halfBodyWidth() const;

    // Centre x of the slot of bar i, within +-PixelLimit of the left edge.
    int indexToX(int i) const
    {
        if (m_visibleCount <= 0)
            return m_left;
        // Drawings may sit on bars far outside the loaded ones.
        return m_left + toPixel((double(i) - m_startIndex + 0.5) * m_slotWidth);
    }
    // Slot under x, clamped to the window; may lie in the right blank area.
    // 0 without bars.
    int xToIndex(int x, int barCount) const;

private:
    int m_left = 0;
    int m_right = 0;
    int m_startIndex = 0;
    int m_visibleCount = 0;
    double m_slotWidth = 0;
};

// Time keys of bar positions. The keys are never interpreted: outside the bars
// they are extrapolated by the spacing of the two edge bars (60 when that is
// not positive), so day keys and packed minute keys work alike.
qint64 barIndexToTime(const KLineList &bars, int index);
int barTimeToIndex(const KLineList &bars, qint64 timeKey);

// Day to year bars (periods 5 to 9) keyed yyyymmdd, past either end: the
// slots count trading days (weekdays), weeks, months, quarters or years from
// the end bar's day, so a key taken for a slot there (a drawing's point)
// names the same day whatever bars come later. 0, and false, for a slot or
// key among the bars, for other periods and keys, and for fewer than two bars.
qint64 calendarIndexToTime(const KLineList &bars, int periodId, int index);
bool calendarTimeToIndex(const KLineList &bars, int periodId, qint64 timeKey, int *index);
// Index of the first bar whose key is not less than timeKey; bars.size() when none.
int lowerBoundTimeKey(const KLineList &bars, qint64 timeKey);
// The last bar whose date equals date, both read without "-"; -1 when none.
int findBarByDate(const KLineList &bars, const QString &date);

// The highest high and lowest low of bars first..last. The later bar wins a
// tie of lows always and a tie of highs when laterHighWins (day and longer).
// Prices that are not finite are passed over; not valid without a finite
// high and low.
struct ChartExtremes
{
    bool valid = false;
    int highIndex = -1;
    int lowIndex = -1;
    double highPrice = 0;
    double lowPrice = 0;
};
ChartExtremes findExtremes(const KLineList &bars, int first, int last, bool laterHighWins);
