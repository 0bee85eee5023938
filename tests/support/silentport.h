#pragma once

// A port of 127.0.0.1 that neither takes nor refuses a dial: a listener
// whose backlog is full of connections it never accepts, so the system
// drops every new dial's first packet and the dialler waits, as for a
// server machine that is down or a firewall that drops. The system gives
// such a dial up only after a minute or two.

#include <QtGlobal>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class SilentPort
{
public:
    SilentPort()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        // Fill the backlog until a dial goes unanswered; the wait below only
        // shows that nothing answers it.
        for (int i = 0; i < 8 && !full; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            pollfd p {fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (::poll(&p, 1, 300) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                && error == 0) {
                fillers.push_back(fd);
                continue;
            }
            ::close(fd);
            full = true;
        }
        if (full)
            heldPort = ntohs(address.sin_port);
    }
    ~SilentPort()
    {
        for (int fd : fillers)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
    }
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    // 0 when the backlog could not be filled.
    quint16 port() const { return heldPort; }

private:
    int listener = -1;
    std::vector<int> fillers;
    bool full = false;
    quint16 heldPort = 0;
};
