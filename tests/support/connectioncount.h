#pragma once

// How many connections a signal has, for tests that check a connection is
// made exactly once. QObject::receivers is protected; a member pointer taken
// through a derived class reaches it without casting the object.

#include <QMetaMethod>
#include <QObject>

namespace TestSupport {

struct ReceiverCount : QObject
{
    using QObject::receivers;
};

// signal as SIGNAL(name(args)) gives it.
inline int connectionCount(const QObject *sender, const char *signal)
{
    int (QObject::*receivers)(const char *) const = &ReceiverCount::receivers;
    return (sender->*receivers)(signal);
}

// The same for a signal given by pointer, e.g. &QTimer::timeout.
template <typename Signal>
int connectionCount(const QObject *sender, Signal signal)
{
    const QMetaMethod method = QMetaMethod::fromSignal(signal);
    const QByteArray text = QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
    return connectionCount(sender, text.constData());
}

} // namespace TestSupport
