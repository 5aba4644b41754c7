/*
 * Relays database connections through one thread and breaks one of them at a chosen command. The
 * constructor opens a loopback listener and starts run(), which polls the listener, a wake pipe
 * and both ends of every link. Server bytes pass through as they come, while client bytes are
 * gathered into whole packets, so that the armed match can see each command before it is
 * forwarded. The links belong to that thread alone; the match and the kind of cut are shared with
 * the test under a mutex, and the cut count and the stop flag are atomic.
 */
#include "tests/support/cutproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <stdexcept>
#include <vector>

namespace spatest {

namespace {

// Sends everything or reports failure; send() may take only part of the data, so the rest is
// offered again. MSG_NOSIGNAL turns a vanished peer into an error return, where SIGPIPE would end
// the whole test process.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The length of the first whole packet in `buffer` (header included), or 0.
std::size_t wholePacket(const QByteArray &buffer)
{
    // Without all four header bytes the length cannot be read yet.
    if (buffer.size() < 4)
        return 0;
    const auto *b = reinterpret_cast<const unsigned char *>(buffer.constData());
    // The length is little-endian and does not count the header: bytes 2c 01 00 give 44 + 256 =
    // 300, so the packet is whole once 304 bytes are there.
    const std::size_t length = std::size_t(b[0]) | std::size_t(b[1]) << 8 | std::size_t(b[2]) << 16;
    return std::size_t(buffer.size()) >= length + 4 ? length + 4 : 0;
}

// Returns a connected descriptor that the caller must close, or -1. A non-empty socket path wins
// over host and port.
int connectTo(const QString &socketPath, const QString &host, unsigned port)
{
    if (!socketPath.isEmpty()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = socketPath.toLocal8Bit();
        // The structure starts zeroed and one byte is held back, so the path stays terminated.
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// One client connection and its counterpart at the server. It has no destructor that closes the
// descriptors, so close() must run before a link is dropped.
struct Link
{
    int client = -1;
    int server = -1;
    QByteArray fromClient; // bytes of a packet not yet whole
    bool swallowing = false; // the cut command went on: the reply is thrown away
    QByteArray reply;

    // Ends both directions together. The -1 in client is what the loop takes as the sign of a
    // closed link, and it makes a second call harmless.
    void close()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
        client = server = -1;
    }
};

} // namespace

std::unique_ptr<CutProxy> CutProxy::toSocket(const QString &socketPath)
{
    return std::unique_ptr<CutProxy>(new CutProxy(socketPath, {}, 0));
}

std::unique_ptr<CutProxy> CutProxy::toTcp(const QString &host, unsigned port)
{
    return std::unique_ptr<CutProxy>(new CutProxy({}, host, port));
}

CutProxy::CutProxy(QString socketPath, QString host, unsigned port)
    : m_socketPath(std::move(socketPath))
    , m_host(std::move(host))
    , m_targetPort(port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, so the system picks a free one, and getsockname then tells which.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        // The destructor does not run for a constructor that throws, so the listener is closed by
        // hand. The pipe comes last in the chain and needs no closing here.
        if (m_listener >= 0)
            ::close(m_listener);
        throw std::runtime_error("the proxy cannot listen on a loopback port");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because run() uses the listener and the pipe at once.
    m_thread = std::thread([this] { run(); });
}

CutProxy::~CutProxy()
{
    // The flag alone would not end a poll without a timeout, so a byte is written to the pipe to
    // wake it.
    m_stop = true;
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    // The thread still uses the descriptors until it has ended, so they are closed only after the
    // join.
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QString CutProxy::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void CutProxy::arm(Match match, Cut cut)
{
    const std::lock_guard lock(m_mutex);
    m_match = std::move(match);
    m_cut = cut;
}

bool CutProxy::isCommit(unsigned char command, const QByteArray &payload)
{
    // Surrounding blanks and letter case do not matter, and only the beginning counts: " commit
    // work" matches too.
    return command == 0x03 && payload.trimmed().toUpper().startsWith("COMMIT");
}

bool CutProxy::isExecute(unsigned char command, const QByteArray &)
{
    return command == 0x17;
}

void CutProxy::run()
{
    // A list, because its elements stay where they are: the pointers in owners remain valid when a
    // new link is added in the same round.
    std::list<Link> links;
    while (!m_stop) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        std::vector<std::pair<Link *, bool>> owners; // the link and whether the fd is its client's
        for (Link &link : links) {
            fds.push_back({link.client, POLLIN, 0});
            owners.emplace_back(&link, true);
            fds.push_back({link.server, POLLIN, 0});
            owners.emplace_back(&link, false);
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // If the server cannot be reached, the client is simply hung up on, and this does
                // not count as a cut.
                const int server = connectTo(m_socketPath, m_host, m_targetPort);
                if (server < 0) {
                    ::close(client);
                } else {
                    links.emplace_back();
                    links.back().client = client;
                    links.back().server = server;
                }
            }
        }
        // The first two entries are the pipe and the listener, so entry 2 belongs to owners[0]. A
        // link accepted in this round has no entry yet and is polled in the next.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Link &link = *owners[i - 2].first;
            const bool fromClient = owners[i - 2].second;
            if (link.client < 0)
                continue; // closed earlier in this round
            char buffer[65536];
            const ssize_t n = ::recv(fromClient ? link.client : link.server, buffer, sizeof buffer, 0);
            if (n <= 0) {
                link.close();
                continue;
            }
            if (!fromClient) {
                if (!link.swallowing) {
                    if (!sendAll(link.client, buffer, std::size_t(n)))
                        link.close();
                    continue;
                }
                // The server has answered the cut command: the client never
                // hears of it.
                link.reply.append(buffer, n);
                if (wholePacket(link.reply) > 0) {
                    // Counted before closing, so a client that notices the loss already finds the
                    // cut in cuts().
                    ++m_cuts;
                    link.close();
                }
                continue;
            }
            link.fromClient.append(buffer, n);
            // One read may bring several packets or only part of one; an unfinished rest stays in
            // fromClient for the next read.
            while (link.client >= 0) {
                const std::size_t size = wholePacket(link.fromClient);
                if (size == 0)
                    break;
                const QByteArray packet = link.fromClient.left(qsizetype(size));
                link.fromClient.remove(0, qsizetype(size));
                bool cut = false;
                Cut how = Cut::AfterReply;
                // Sequence number 0 marks the start of a command, and the size check makes sure
                // that there is a command byte at all.
                if (packet.size() > 4 && packet.at(3) == 0) {
                    const std::lock_guard lock(m_mutex);
                    // Called with the mutex held, so a match must not call arm() itself.
                    if (m_match && m_match(static_cast<unsigned char>(packet.at(4)), packet.mid(5))) {
                        cut = true;
                        how = m_cut;
                        // Disarmed at the first hit, so a single arm() cuts at most one
                        // connection.
                        m_match = nullptr;
                    }
                }
                if (cut && how == Cut::BeforeCommand) {
                    ++m_cuts;
                    link.close();
                    break;
                }
                if (!sendAll(link.server, packet.constData(), std::size_t(packet.size()))) {
                    link.close();
                    break;
                }
                // Set only after the packet has gone out whole. The reply is read by this same
                // thread, so it cannot slip past before the flag is set.
                if (cut)
                    link.swallowing = true;
            }
        }
        // Left until the round is over, because owners still points at the closed links.
        links.remove_if([](const Link &link) { return link.client < 0; });
    }
    for (Link &link : links)
        link.close();
}

} // namespace spatest
