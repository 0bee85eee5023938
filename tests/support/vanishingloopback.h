#pragma once

// A network of its own for the thread that makes it (the test's, the GUI
// thread): sockets made while it is entered live in it, and its loopback can
// be taken down, so a peer on 127.0.0.1 vanishes the way a machine that
// loses its power or its network does: no FIN, no RST, nothing answered.
// Both ends of a link made inside are in the same system, so taking the
// loopback up again brings a link back that nobody ended.
//
// Making a network takes the right to (root, as in CI); without it
// entered() is false and whyNot() says why, for a QSKIP. The destructor
// goes back to the network the thread had; sockets made inside keep theirs.

#include <QString>
#include <QTest>

#include <memory>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class VanishingLoopback
{
public:
    VanishingLoopback()
    {
        home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home < 0) {
            reason = QStringLiteral("the thread's network cannot be named: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        if (::unshare(CLONE_NEWNET) != 0) {
            reason = QStringLiteral("no network of its own can be made here (needs root): ")
                     + QString::fromLocal8Bit(std::strerror(errno));
            ::close(home);
            home = -1;
            return;
        }
        inside = true;
        if (!setUp(true)) {
            reason = QStringLiteral("the loopback of the new network cannot be brought up");
            leave();
        }
    }
    ~VanishingLoopback() { leave(); }
    VanishingLoopback(const VanishingLoopback &) = delete;
    VanishingLoopback &operator=(const VanishingLoopback &) = delete;

    bool entered() const { return inside; }
    QString whyNot() const { return reason; }

    // The loopback up (peers answer) or down (they vanish).
    bool setUp(bool up)
    {
        if (!inside)
            return false;
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        ifreq request {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool done = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (done) {
            if (up)
                request.ifr_flags |= IFF_UP;
            else
                request.ifr_flags &= ~IFF_UP;
            done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        ::close(fd);
        return done;
    }
    bool vanish() { return setUp(false); }
    bool comeBack() { return setUp(true); }

    // Back to the thread's own network.
    void leave()
    {
        if (home < 0)
            return;
        ::setns(home, CLONE_NEWNET);
        ::close(home);
        home = -1;
        inside = false;
    }

private:
    int home = -1;
    bool inside = false;
    QString reason;
};

// In a test function: net becomes a network of the test's own, entered, or
// the row is skipped with the reason.
#define ENTER_OWN_NETWORK_OR_SKIP(net)                                                                                 \
    do {                                                                                                               \
        (net) = std::make_unique<VanishingLoopback>();                                                                 \
        if (!(net)->entered())                                                                                         \
            QSKIP(qPrintable((net)->whyNot()));                                                                        \
    } while (false)
