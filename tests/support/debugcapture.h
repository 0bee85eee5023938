#pragma once

// A recorder of debug output for tests.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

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
            if (current())
                current()->captured.append(text);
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
};
