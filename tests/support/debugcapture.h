#pragma once

// A recorder of debug output for tests.

#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <chrono>

// Collects every debug line written while it lives (from any thread) and
// passes it on to the handler that was there before.
class DebugCapture
{
public:
    DebugCapture()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        previous() = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture()
    {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(previous());
        current() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex());
        return captured;
    }
    QStringList all() const { return lines(); }
    // Each line with the moment it was written, on the clock of now().
    QList<QPair<qint64, QString>> stampedLines() const
    {
        QMutexLocker lock(&mutex());
        QList<QPair<qint64, QString>> out;
        for (int i = 0; i < captured.size(); ++i)
            out.append(qMakePair(stamps.at(i), captured.at(i)));
        return out;
    }
    // Milliseconds on a monotonic clock.
    static qint64 now()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    bool contains(const QString &part) const
    {
        const QStringList all = lines();
        for (const QString &line : all) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // The previous handler is read under the mutex like the rest: the
        // constructor and destructor write it while other threads log.
        QtMessageHandler next;
        {
            QMutexLocker lock(&mutex());
            if (current()) {
                current()->captured.append(text);
                current()->stamps.append(now());
            }
            next = previous();
        }
        if (next)
            next(type, context, text);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static DebugCapture *&current()
    {
        static DebugCapture *c = nullptr;
        return c;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }

    QStringList captured;
    QVector<qint64> stamps;
};
