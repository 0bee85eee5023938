#pragma once

// Private to the Monitor sources: holds the client's request lock for one
// request (the rules are in monitor.h).

#include "monitor.h"

class Monitor::RequestScope
{
public:
    explicit RequestScope(Monitor *m);
    // Releases the lock; on the client's thread, queues the calls that
    // arrived during the request; on another thread leaving its last
    // request, emits requestsEnded.
    ~RequestScope();

    // False when this thread is already inside a request of the client.
    bool acquired() const { return held; }

    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

private:
    Monitor *monitor;
    bool counted = false; // entered: waits for the lock or holds it
    bool held = false;
};
