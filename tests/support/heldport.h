#pragma once

// A port of 127.0.0.1 that is bound and not listening while the object
// holds it: a dial there is refused at once, and nothing else on the machine
// can take the port meanwhile. For a link that a test wants to fail at once
// without depending on what listens on the machine's well-known ports, and
// for a fake server that stops listening and must get its port back: a
// closed port left free can be taken by another test's outgoing link (the
// ephemeral range holds every port 0 hands out) or by the dialler itself
// through a TCP self-connect, and "listen again" then fails now and then.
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
    struct Unheld {};

    // Holds a free port.
    explicit HeldPort(Scope scope = Loopback)
    {
        hold(0, scope == EveryAddress ? INADDR_ANY : INADDR_LOOPBACK);
    }
    // Holds nothing until hold() is called.
    explicit HeldPort(Unheld) {}
    ~HeldPort() { release(); }
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    // Binds port (0: a free one) on the IPv4 address, letting go of what was
    // held. False when it cannot; nothing is held then.
    bool hold(quint16 port, quint32 ipv4 = INADDR_LOOPBACK)
    {
        // Without SO_REUSEADDR no listener can share the port. A port a
        // server just closed may still have its accepted links in
        // TIME_WAIT, which only a reusing bind gets past; that one keeps
        // the port from being handed out and from a self-connect, though a
        // listener asking for that very port could still share it.
        return bindTo(port, ipv4, false) || (port != 0 && bindTo(port, ipv4, true));
    }
    // Lets the port go, so a listener can bind it.
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        heldPort = 0;
    }

    // 0 when no port is held.
    quint16 port() const { return heldPort; }

private:
    bool bindTo(quint16 port, quint32 ipv4, bool reuse)
    {
        release();
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int on = 1;
        if (reuse)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(ipv4);
        socklen_t size = sizeof address;
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            release();
            return false;
        }
        heldPort = ntohs(address.sin_port);
        return true;
    }

    int fd = -1;
    quint16 heldPort = 0;
};
