#include "startuptrace.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// CLOCK_MONOTONIC: one clock for the bench and the program it starts, and no
// step of the wall clock in the middle of a run.
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::vector<std::pair<const char *, long long>> &marks()
{
    static std::vector<std::pair<const char *, long long>> all;
    return all;
}

// Resident kilobytes: the whole process, and the part of it in the mapped
// libraries whose path holds `part`.
long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

long long residentKbOf(const QByteArray &part)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    long long kb = 0;
    bool inPart = false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QByteArray first = line.left(line.indexOf(' '));
        if (first.isEmpty())
            continue;
        if (!first.endsWith(':'))
            inPart = line.contains(part); // a mapping's first line
        else if (inPart && first == "Rss:")
            kb += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return kb;
}

// Ends the trace once the event loop runs and a window was painted.
class FirstPaintWatch : public QObject
{
public:
    using QObject::QObject;

    void finishWhenPainted()
    {
        looping = true;
        if (painted)
            finish();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            painted = true;
            window = watched->metaObject()->className();
            // After this paint and its flush to the window.
            if (looping)
                QTimer::singleShot(0, this, [this] {
                    startupMark("first paint");
                    finish();
                });
        }
        return false;
    }

private:
    void finish()
    {
        startupMark("event loop");
        for (const auto &mark : marks())
            std::printf("startup-mark %s %lld\n", mark.first, mark.second);
        std::printf("startup-window %s\n", window);
        std::printf("startup-rss %lld %lld\n", residentKb(), residentKbOf("WebEngine"));
        std::fflush(stdout);
        // Ends here: closing the workers and saving would only add noise.
        _exit(0);
    }

    bool painted = false;
    bool looping = false;
    const char *window = "";
};

FirstPaintWatch *watch = nullptr;

} // namespace

bool startupTraceOn()
{
    static const bool on = qEnvironmentVariableIsSet("KELVANE_STARTUP_TRACE");
    return on;
}

void startupMark(const char *step)
{
    if (startupTraceOn())
        marks().emplace_back(step, monotonicNs());
}

void watchStartupFirstPaint()
{
    if (startupTraceOn() && !watch) {
        watch = new FirstPaintWatch(qApp);
        qApp->installEventFilter(watch);
    }
}

void finishStartupTrace()
{
    if (watch)
        QTimer::singleShot(0, watch, [] { watch->finishWhenPainted(); });
}
