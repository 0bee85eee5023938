#pragma once

// The machine's time zone for a while, as a user's machine may be set: a
// fresh Debian image or a container runs in UTC, a trader abroad in New
// York or Auckland. The test main pins Shanghai's zone for every test; code
// that reads the clock gets rows under these too, so the pin hides nothing.
// Qt asks the C library again (tzset) at each conversion to local time.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QtGlobal>

#include <ctime>

namespace TestSupport {

class MachineZone
{
public:
    explicit MachineZone(const QByteArray &zone)
        : had(qEnvironmentVariableIsSet("TZ"))
        , previous(qgetenv("TZ"))
    {
        if (!zone.isEmpty())
            qputenv("TZ", zone);
        tzset();
    }
    ~MachineZone()
    {
        if (had)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    MachineZone(const MachineZone &) = delete;
    MachineZone &operator=(const MachineZone &) = delete;

private:
    const bool had;
    const QByteArray previous;
};

// Shanghai's own and three others: UTC, one west (New York, with daylight
// saving) and one east of Shanghai (Auckland, a day ahead at its midnight).
inline QList<QByteArray> machineZones()
{
    return {"Asia/Shanghai", "UTC", "America/New_York", "Pacific/Auckland"};
}

// A moment named in Shanghai's time. The value keeps its offset, so it
// means the same whatever zone the machine is set to later.
inline QDateTime shanghaiTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, 8 * 3600);
}

// That moment as the machine's own clock reads it: its local time.
inline QDateTime asMachineReadsIt(const QDateTime &t)
{
    return t.toLocalTime();
}

} // namespace TestSupport
