#pragma once

// A port of 127.0.0.1 that is bound and not listening while the object
// lives: a dial there is refused at once, and nothing else on the machine
// can take the port meanwhile. For a link that a test wants to fail at once
// without depending on what listens on the machine's well-known ports.
// Held on every address, the port is closed on 127.0.0.2 and up as well,
// for a test that tells hosts apart by their loopback address.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class HeldPort
{
public:
    enum Scope { Loopback, EveryAddress };

    explicit HeldPort(Scope scope = Loopback)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = 0; // a free one
        address.sin_addr.s_addr = htonl(scope == EveryAddress ? INADDR_ANY : INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        heldPort = ntohs(address.sin_port);
    }
    ~HeldPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    // 0 when no port could be had.
    quint16 port() const { return heldPort; }

private:
    int fd = -1;
    quint16 heldPort = 0;
};
