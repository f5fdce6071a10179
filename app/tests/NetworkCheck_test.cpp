// The network checks: the routing tables read for a way out of the machine, the service
// addresses read for their host and port, and a service on this machine found by a connect.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include "Common/NoteOptions.h"

namespace {

// The column heading of the Linux IPv4 routing table, put before the rows of each case, because
// the reader skips the first line whatever it holds.
constexpr const char* kHeading4 =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A row counts when destination and mask are zero, the up bit (1) is set in the flags and the
// device is not loopback. Flags 0003 are up plus gateway, so 0002 names a gateway on a route that
// is down. The cut line lacks its flags and must be passed over.
TEST(NetworkCheck, AnIpv4DefaultRouteThatIsUpAndNotOnLoopback) {
    struct Case {
        const char* what;
        const char* rows;
        bool found;
    };
    const Case cases[] = {
        {"a default route on eth0", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         true},
        {"only the local network", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         false},
        {"a default route that is down",
         "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"a default route on loopback",
         "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"a cut line", "eth0\t00000000\t010200C0\n", false},
        {"no rows", "", false},
        {"a second interface's default after a local route",
         "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
         "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(network_check::HasDefaultRoute4(QByteArray(kHeading4) + c.rows), c.found);
    }
    // The heading alone is no route, even when it reads like one.
    EXPECT_FALSE(network_check::HasDefaultRoute4(
        "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"));
}

// The IPv6 table has no heading, so its first line is already a route and the rows are passed as
// they are.
TEST(NetworkCheck, AnIpv6DefaultRouteThatIsUpAndNotOnLoopback) {
    const QByteArray any(32, '0');
    const QByteArray hop = "fd000000000000000000000000000001";
    // Builds a row in the kernel's column order: destination and prefix length, source and its
    // prefix length, next hop, three counters, flags, device. Prefix lengths are hexadecimal, so
    // "40" is a 64 bit network and "00" matches every address.
    const auto row = [&](const QByteArray& destination, const char* prefix, const char* flags,
                         const char* device) {
        return destination + " " + prefix + " " + any + " 00 " + hop + " 00000400 0000000c " +
               "00000000 " + flags + "     " + device + "\n";
    };
    struct Case {
        const char* what;
        QByteArray table;
        bool found;
    };
    const Case cases[] = {
        {"a default route on eth0", row(any, "00", "00000003", "eth0"), true},
        {"the kernel's unreachable default on lo", row(any, "00", "00200200", "lo"), false},
        {"a network route only", row("fd000000000000000000000000000000", "40", "00000001", "eth0"),
         false},
        {"a default route that is down", row(any, "00", "00000002", "eth0"), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(network_check::HasDefaultRoute6(c.table), c.found);
    }
}

// The scheme, path, query, surrounding blanks and IPv6 brackets are dropped, and the passed 443
// stands in where no port is named. An empty host or a port above 65535 makes the read fail.
TEST(NetworkCheck, AServiceAddressGivesItsHostAndPort) {
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:8443", true, "127.0.0.1", 8443},
        {"https://accounts.example/account/signin", true, "accounts.example", 443},
        {"https://127.0.0.1:9/account/signin?x=1", true, "127.0.0.1", 9},
        {"  service.example  ", true, "service.example", 443},
        {"[::1]:8080", true, "::1", 8080},
        {"", false, "", 0},
        {"https://", false, "", 0},
        {"127.0.0.1:99999", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QString host;
        int port = 0;
        ASSERT_EQ(
            network_check::ServiceHostAndPort(QString::fromLatin1(c.address), 443, host, port),
            c.ok);
        // After a failed read the host and port are not looked at, so the values in those cases
        // are only fillers.
        if (!c.ok) continue;
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(port, c.port);
    }
}

TEST(NetworkCheck, AServiceOnThisMachineIsReachableOnlyWhileItListens) {
    QTcpServer server;
    // No port is given, so the system picks a free one and the test cannot collide with a service
    // already running.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // The system completes a connect to a listening socket by itself, so the server need not
    // accept it for the check to succeed.
    EXPECT_TRUE(isServiceReachable(QStringLiteral("127.0.0.1:%1").arg(port), 443));
    EXPECT_TRUE(isServiceReachable(QStringLiteral("https://localhost:%1/x").arg(port), 443));
    EXPECT_TRUE(isServiceReachable(QStringLiteral("127.0.0.1"), port)) << "the default port";
    server.close();
    // The same port is asked again right after closing, so the listener is all that differs from
    // the checks above.
    EXPECT_FALSE(isServiceReachable(QStringLiteral("127.0.0.1:%1").arg(port), 443));
    EXPECT_FALSE(isServiceReachable(QStringLiteral("https://127.0.0.1:%1/x").arg(port), 443));
    // A host elsewhere, or none, is as reachable as the machine is online.
    EXPECT_EQ(isServiceReachable(QStringLiteral("service.example:%1").arg(port), 443),
              isNetworkOnline());
    EXPECT_EQ(isServiceReachable(QString(), 443), isNetworkOnline());
}

TEST(NetworkCheck, ARequestToAServiceOnThisMachineMayAlwaysBeTriedAndNoneIsMade) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Nothing is set up to listen at these addresses: a loopback host is enough for a yes,
    // whatever its port.
    for (const char* address : {"127.0.0.1:1", "https://localhost/x", "[::1]:2"})
        EXPECT_TRUE(isServiceRoutable(QString::fromLatin1(address))) << address;
    EXPECT_TRUE(isServiceRoutable(QStringLiteral("127.0.0.1:%1").arg(server.serverPort())));
    // No connection was made to ask.
    EXPECT_FALSE(server.waitForNewConnection(0));
    EXPECT_EQ(isServiceRoutable(QStringLiteral("updates.example")), isNetworkOnline());
    EXPECT_EQ(isServiceRoutable(QString()), isNetworkOnline());
}

}  // namespace
