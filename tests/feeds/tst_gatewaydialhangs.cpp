#include "testmain.h"

#include "klinegatewayclient.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// A gateway whose machine takes no dial (its SYNs go unanswered): the
// opening is given up after the answer wait and tried again, never left
// for good.
class GatewayDialHangsTest : public QObject
{
    Q_OBJECT

private slots:
    void hangingDialIsTriedAgain()
    {
#ifndef Q_OS_LINUX
        QSKIP("a full listen queue drops SYNs on Linux; elsewhere it may refuse them");
#else
        // A listener whose queue is full drops every further SYN.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        QVERIFY(::listen(listener, 0) == 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        int fillers[4];
        for (int &f : fillers) {
            f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(f, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        }

        KlineGatewayClient client;
        client.setReconnectDelays(100, 400);
        client.setSilenceBounds(500, 500);
        client.setUrl(KlineGatewayClient::urlForHost(QStringLiteral("127.0.0.1"), ntohs(addr.sin_port)));
        QSignalSpy errors(&client, &KlineGatewayClient::gatewayError);
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 3000);
        // Given up by the answer wait, not refused.
        QVERIFY(errors.first().first().toString().contains(QStringLiteral("no answer to the opening")));
        // Given up: a retry is armed (or already dialling).
        QTRY_VERIFY_WITH_TIMEOUT(client.armedRetryDelay() >= 0, 2000);
        for (int f : fillers)
            ::close(f);
        ::close(listener);
#endif
    }
};

KELVANE_TEST(GatewayDialHangsTest)

#include "tst_gatewaydialhangs.moc"
