#pragma once

// A proxy on a loopback TCP port in front of a database server (its unix
// socket or a TCP address) that forwards the client protocol as it is and,
// once armed, cuts one connection at the command it was told about: either
// before that command reaches the server, or after the server has answered
// it and before the answer reaches the client. That is the moment a client
// cannot tell from any other lost connection, although the server has done
// the command (a COMMIT stored).
//
// It reads the protocol's packet framing only (3 bytes length, 1 byte
// sequence number): a client packet with sequence number 0 starts a command.
// It cannot look into an encrypted connection, so clients connect to it
// with allowUnencrypted over a server that offers no TLS.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace spatest {

class CutProxy final
{
public:
    // Where the proxy forwards to: a unix socket path, or host and port.
    static std::unique_ptr<CutProxy> toSocket(const QString &socketPath);
    static std::unique_ptr<CutProxy> toTcp(const QString &host, unsigned port);
    ~CutProxy();
    CutProxy(const CutProxy &) = delete;
    CutProxy &operator=(const CutProxy &) = delete;

    // The loopback port it listens on, and "127.0.0.1:port" for a server list.
    unsigned port() const { return m_port; }
    QString address() const;

    enum class Cut {
        BeforeCommand, // the command is not forwarded: the server never sees it
        AfterReply,    // forwarded; the server's reply is read and thrown away
    };
    // The command byte (3 COM_QUERY, 0x17 COM_STMT_EXECUTE, ...) and the rest
    // of the packet.
    using Match = std::function<bool(unsigned char command, const QByteArray &payload)>;
    // The next client command of any connection for which `match` holds ends
    // that connection, both ways, as `cut` says; the proxy is then disarmed
    // and forwards everything again (also new connections).
    void arm(Match match, Cut cut);
    // How many cuts have been made so far.
    int cuts() const { return m_cuts.load(); }

    // A text-protocol COMMIT.
    static bool isCommit(unsigned char command, const QByteArray &payload);
    // A prepared statement being executed.
    static bool isExecute(unsigned char command, const QByteArray &payload);

private:
    CutProxy(QString socketPath, QString host, unsigned port);
    void run();

    QString m_socketPath;
    QString m_host;
    unsigned m_targetPort = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    unsigned m_port = 0;
    std::mutex m_mutex;
    Match m_match;
    Cut m_cut = Cut::AfterReply;
    std::atomic<int> m_cuts{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace spatest
