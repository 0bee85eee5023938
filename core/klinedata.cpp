#include "klinedata.h"

#include <QDate>

#include <atomic>
#include <new>

quint16 packBarDate(int year, int month, int day)
{
    return quint16(((year - 1990) & 0x7f) << 9 | (month & 0x0f) << 5 | (day & 0x1f));
}

qint64 minuteTimeKey(int year, int month, int day, int minutes)
{
    return (qint64(packBarDate(year, month, day)) << 16) | (minutes & 0xffff);
}

QDate dateOfMinuteKey(qint64 key)
{
    const quint16 packed = quint16((key >> 16) & 0xffff);
    return QDate(1990 + (packed >> 9), (packed >> 5) & 0x0f, packed & 0x1f);
}

namespace {

// A text whose data is laid out like a QStringLiteral's: header and
// characters in one block, reference count "static" (Qt 5's string data, as
// qstringliteral.h builds it; Qt 6 marks static data differently).
template<int N>
struct StaticText
{
    QStaticStringData<N> data;

    explicit StaticText(const char (&text)[N])
        : data{Q_STATIC_STRING_DATA_HEADER_INITIALIZER(N), {}}
    {
        for (int i = 0; i < N; ++i)
            data.data[i] = char16_t(uchar(text[i]));
        data.data[N] = 0;
    }
    QString text() const { return QString(QStringDataPtr{data.data_ptr()}); }
};

using DateText = StaticText<10>;
using TimeText = StaticText<5>;

constexpr int firstSharedYear = 1900;
constexpr int sharedYears = 512;
// Slot (year - firstSharedYear) << 9 | month << 5 | day. Zero-initialised
// before any code runs; 2 MiB of address space, touched only where used.
std::atomic<const DateText *> dateTexts[sharedYears << 9];

void putTwoDigits(char *out, int n)
{
    out[0] = char('0' + n / 10);
    out[1] = char('0' + n % 10);
}

const DateText *makeDateText(int year, int month, int day)
{
    char text[10] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                     char('0' + year % 10), '-', 0, 0, '-', 0, 0};
    putTwoDigits(text + 5, month);
    putTwoDigits(text + 8, day);
    return new DateText(text);
}

// The 1440 minute texts, built on first use and never freed.
const TimeText *makeTimeTexts()
{
    auto *texts = static_cast<TimeText *>(::operator new(sizeof(TimeText) * 1440));
    for (int m = 0; m < 1440; ++m) {
        char text[5] = {0, 0, ':', 0, 0};
        putTwoDigits(text, m / 60);
        putTwoDigits(text + 3, m % 60);
        new (texts + m) TimeText(text);
    }
    return texts;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString barDateText(int year, int month, int day)
{
    if (year >= firstSharedYear && year < firstSharedYear + sharedYears && month >= 0 && month < 16
        && day >= 0 && day < 32) {
        std::atomic<const DateText *> &slot = dateTexts[(year - firstSharedYear) << 9 | month << 5 | day];
        const DateText *text = slot.load(std::memory_order_acquire);
        if (Q_UNLIKELY(!text)) {
            const DateText *made = makeDateText(year, month, day);
            if (slot.compare_exchange_strong(text, made, std::memory_order_acq_rel, std::memory_order_acquire))
                text = made;
            else
                delete made; // another thread filled the slot first; text holds its entry
        }
        return text->text();
    }
    return QStringLiteral("%1-%2-%3").arg(year, 4, 10, QLatin1Char('0')).arg(twoDigits(month), twoDigits(day));
}

QString barTimeText(int minutes)
{
    if (minutes >= 0 && minutes < 1440) {
        static const TimeText *const texts = makeTimeTexts();
        return texts[minutes].text();
    }
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(twoDigits(minutes % 60));
}
