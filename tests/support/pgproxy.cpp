/*
 * A PostgreSQL connection relay for tests. It listens on a loopback TCP port or on a Unix socket
 * in a temporary folder. For each accepted client it opens its own connection to the cluster's
 * socket and relays bytes both ways on one background thread. That thread polls a wake pipe, the
 * listener and both sockets of every pair. It cuts client bytes into start-up packets and typed
 * messages, and server bytes into messages, so it can delay the server's answers, drop or hold a
 * COMMIT's answer, or keep a client's COMMIT back. Most setters only store atomics the thread
 * reads; the pair list belongs to the thread alone.
 */
#include "support/pgproxy.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The codes a start-up packet's second word carries when the client asks for TLS or GSS encryption
// instead of starting a session; the server answers such a request with one byte.
constexpr quint32 sslRequest = 80877103, gssRequest = 80877104;

// Bytes are taken as unsigned so a high byte does not sign-extend: bytes 00 00 01 00 give 256.
quint32 bigEndian32(const char* p)
{
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) |
           quint32(quint8(p[3]));
}

// Sets fd to -1 after closing, so a second call does nothing and checks for a negative client see
// the end as gone.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// One client's connection and its own to the server. Writes go by send()
// without SIGPIPE: a side that went away ends the pair, not the test.
struct Pair {
    int client = -1;
    // This pair's own connection to the cluster's socket.
    int server = -1;
    // Whether the client's start-up packet came: before it, the server
    // answers a TLS or GSS request with one byte, not a message.
    bool started = false;
    // TLS or GSS requests still waiting for their answer; readServer takes that many single bytes
    // before it reads messages.
    int oneByteAnswers = 0;
    QByteArray fromServer; // a message not yet whole
    // Server bytes and when they may reach the client.
    std::deque<std::pair<Clock::time_point, QByteArray>> due;
    // Client bytes not yet written; sendAll removes what it sent.
    QByteArray toServer;
    QByteArray fromClient; // a packet or message not yet whole
    QByteArray heldCommit; // a COMMIT kept from the server, its client gone
    bool passThrough = false; // TLS was agreed: nothing can be read any more
};

} // namespace

// Shared by the owner's thread and the proxy thread: fields the owner writes while the thread runs
// are atomics, and meanwhile is guarded by meanwhileLock.
struct PgProxy::State {
    QTemporaryDir folder;
    QString error;
    QString target;
    bool tcp = false;
    int port = 0;
    int listener = -1;
    // A byte written to wake[1] makes the thread's poll return, so stop and forwardNow are seen
    // without waiting for traffic.
    int wake[2] = {-1, -1};
    // Added to each server read's arrival time before its bytes may reach the client.
    std::atomic<int> delayMs{0};
    std::atomic<bool> dropAlways{false};
    std::atomic<bool> dropNext{false};
    std::atomic<int> dropped{0};
    // How many of the next connections are closed at once; 0 relays them all.
    std::atomic<int> refusing{0}; // -1: every connection
    std::atomic<int> refused{0};
    std::atomic<bool> refuseAfterDrop{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> holdNext{false};
    std::mutex meanwhileLock;
    std::function<void()> meanwhile;
    std::atomic<bool> dropClientNext{false};
    std::atomic<bool> forwardAfterInProgress{false};
    std::atomic<bool> forwardNow{false};
    std::atomic<int> held{0};
    std::atomic<int> forwarded{0};
    bool inProgressSeen = false; // the proxy's thread only
    std::vector<Pair> pairs;
    std::thread loop;

    int connectServer() const;
    void run();
    void accept();
    enum class Read { Ok, Ended, Dropped, ClientDropped };
    Read readClient(Pair& p);
    Read readServer(Pair& p);
    // Passes the COMMITs kept from the server on to it.
    void forwardHeld();
    bool flush(Pair& p, Clock::time_point now);
    bool shouldDrop();
};

// Returns -1 when the socket fails, the path does not fit sun_path with its ending zero (hence
// >=), or connect fails; addr is zeroed, so the copied path ends in a zero.
int PgProxy::State::connectServer() const
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(target);
    if (fd < 0 || path.size() >= int(sizeof(addr.sun_path))) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// dropNext is taken with a compare-exchange, so each dropNextCommitAnswer drops one answer however
// the calls interleave; dropAlways drops every one and leaves dropNext alone.
bool PgProxy::State::shouldDrop()
{
    if (dropAlways)
        return true;
    bool armed = true;
    return dropNext.compare_exchange_strong(armed, false);
}

void PgProxy::State::accept()
{
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Takes one from a positive count, keeps a negative one as it is, and stops at zero. With
    // refusing at 2, the first two clients see 2 and 1 and are closed and counted; the third sees
    // 0 and is relayed.
    int left = refusing;
    while (left != 0 && !refusing.compare_exchange_weak(left, left < 0 ? left : left - 1)) {
    }
    if (left != 0) {
        ++refused;
        ::close(client);
        return;
    }
    Pair p;
    p.client = client;
    // When the cluster cannot be reached, the client is closed without being counted as refused.
    p.server = connectServer();
    if (p.server < 0) {
        ::close(client);
        return;
    }
    pairs.push_back(std::move(p));
}

// The sockets are opened without O_NONBLOCK, so send waits for room; on failure bytes keeps what
// was not sent.
static bool sendAll(int fd, QByteArray& bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t w = ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        bytes.remove(0, int(w));
    }
    return true;
}

PgProxy::State::Read PgProxy::State::readClient(Pair& p)
{
    // One read of at most 64 KiB per poll round; 0 or an error ends the pair.
    char buf[65536];
    const ssize_t n = ::read(p.client, buf, sizeof(buf));
    if (n <= 0)
        return Read::Ended;
    p.fromClient += QByteArray(buf, int(n));
    // Whole start-up packets (their length, then their code), then whole
    // messages (their type, then their length) are passed on.
    bool dropClient = false;
    while (!p.passThrough && !dropClient) {
        const bool typed = p.started;
        // Before start-up, a packet is a length counting itself, then a code (8 bytes at least);
        // after it, a type byte, then a length counting itself but not the type (5 bytes at
        // least).
        if (p.fromClient.size() < (typed ? 5 : 8))
            break;
        const quint32 length = bigEndian32(p.fromClient.constData() + (typed ? 1 : 0));
        if (length < (typed ? 4u : 8u)) {
            p.passThrough = true; // not the protocol the proxy reads
            break;
        }
        // A 'Q' with length 12 is 13 bytes whole; an untyped packet with length 8 is 8 bytes.
        const quint32 whole = typed ? length + 1 : length;
        if (quint32(p.fromClient.size()) < whole)
            break;
        const QByteArray message = p.fromClient.left(int(whole));
        p.fromClient.remove(0, int(whole));
        // After a TLS or GSS request the client still sends untyped packets, so started stays
        // false until a real start-up or cancel packet.
        if (!typed) {
            const quint32 code = bigEndian32(message.constData() + 4);
            if (code == sslRequest || code == gssRequest)
                ++p.oneByteAnswers;
            else
                p.started = true; // a session's start or a cancel request
        } else if (message.at(0) == 'Q' && message.mid(5) == QByteArray("COMMIT", 7)) {
            // The COMMIT is kept back and counted, and parsing stops: later bytes stay in
            // fromClient, but messages already in toServer are still sent below.
            bool armed = true;
            if (dropClientNext.compare_exchange_strong(armed, false)) {
                p.heldCommit = message;
                ++held;
                dropClient = true;
                continue;
            }
        }
        p.toServer += message;
    }
    // From here the rest of this read, and of later ones, is relayed unread.
    if (p.passThrough) {
        p.toServer += p.fromClient;
        p.fromClient.clear();
    }
    if (!sendAll(p.server, p.toServer))
        return Read::Ended;
    return dropClient ? Read::ClientDropped : Read::Ok;
}

void PgProxy::State::forwardHeld()
{
    for (Pair& p : pairs)
        if (!p.heldCommit.isEmpty() && p.server >= 0 && sendAll(p.server, p.heldCommit))
            ++forwarded;
}

// Returns Dropped or Ended to close the whole pair; Ok otherwise.
PgProxy::State::Read PgProxy::State::readServer(Pair& p)
{
    char buf[65536];
    const ssize_t n = ::read(p.server, buf, sizeof(buf));
    if (n <= 0)
        return Read::Ended;
    // The answers to a client that was dropped go nowhere.
    if (p.client < 0)
        return Read::Ok;
    // Every message of this read shares one due time; a later read gets a later time, so order is
    // kept.
    const Clock::time_point when = Clock::now() + std::chrono::milliseconds(delayMs.load());
    if (p.passThrough) {
        p.due.emplace_back(when, QByteArray(buf, int(n)));
        return Read::Ok;
    }
    p.fromServer += QByteArray(buf, int(n));
    QByteArray whole;
    while (!p.fromServer.isEmpty()) {
        // 'S' or 'G' means the server agreed to encrypt; any other byte means the client goes on
        // in plain, so parsing continues.
        if (p.oneByteAnswers > 0) {
            --p.oneByteAnswers;
            const char answer = p.fromServer.at(0);
            whole += answer;
            p.fromServer.remove(0, 1);
            if (answer == 'S' || answer == 'G') {
                p.passThrough = true; // encrypted from here on
                whole += p.fromServer;
                p.fromServer.clear();
            }
            continue;
        }
        if (p.fromServer.size() < 5)
            break;
        const quint32 length = bigEndian32(p.fromServer.constData() + 1);
        // A message with length 13 needs 14 bytes: its type, then 13.
        if (quint32(p.fromServer.size()) < length + 1)
            break;
        const char type = p.fromServer.at(0);
        // CommandComplete "COMMIT": the server has stored the transaction.
        const bool committed =
            type == 'C' && length >= 4 + 7 && std::memcmp(p.fromServer.constData() + 5, "COMMIT", 7) == 0;
        // The callback is moved out under the lock and run on the proxy thread while the server
        // has committed and the client has not heard; returning Dropped closes the pair, and
        // messages gathered earlier in this read are not passed on.
        bool hold = true;
        if (committed && holdNext.compare_exchange_strong(hold, false)) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> guard(meanwhileLock);
                f = std::move(meanwhile);
            }
            if (f)
                f();
            ++dropped;
            return Read::Dropped;
        }
        // With refuseAfterDrop, every new connection is refused after this drop, as if the server
        // had gone.
        if (committed && shouldDrop()) {
            if (refuseAfterDrop.exchange(false))
                refusing = -1;
            ++dropped;
            return Read::Dropped;
        }
        // A row that says a transaction is "in progress": the program asks
        // after one whose COMMIT may be held.
        if (type == 'D' && forwardAfterInProgress &&
            p.fromServer.left(int(length) + 1).contains(QByteArrayLiteral("in progress")))
            inProgressSeen = true;
        // Only whole messages are queued; a partial one waits in fromServer for the next read.
        whole += p.fromServer.left(int(length) + 1);
        p.fromServer.remove(0, int(length) + 1);
    }
    if (!whole.isEmpty())
        p.due.emplace_back(when, whole);
    return Read::Ok;
}

// Sends due entries in order and stops at the first not due; a partial send is removed, so a retry
// resumes. With time_point::max() everything queued goes out.
bool PgProxy::State::flush(Pair& p, Clock::time_point now)
{
    while (!p.due.empty() && p.due.front().first <= now) {
        QByteArray& bytes = p.due.front().second;
        while (!bytes.isEmpty()) {
            const ssize_t w = ::send(p.client, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            bytes.remove(0, int(w));
        }
        p.due.pop_front();
    }
    return true;
}

void PgProxy::State::run()
{
    while (!stop) {
        // Rebuilt each round because pairs change: slot 0 is the wake pipe, 1 the listener, then
        // each pair's client at 2+2i and server at 3+2i. A dropped client's -1 is skipped by poll.
        std::vector<pollfd> fds;
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({listener, POLLIN, 0});
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
            if (!p.due.empty()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(p.due.front().first - now).count();
                // The cast truncates, so 1 is added: 2.4 ms left counts 2 and waits 3. An overdue
                // entry waits 0.
                const int ms = int(std::max<long long>(0, left + 1));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        // A failed poll, such as one a signal interrupts, simply starts the round again.
        if (::poll(fds.data(), nfds_t(fds.size()), timeout) < 0)
            continue;
        if (fds[0].revents) {
            char drained[64];
            [[maybe_unused]] const ssize_t r = ::read(wake[0], drained, sizeof(drained));
            if (stop)
                break;
        }
        // Pairs are only marked here and erased after the loop, so each i still matches its slots
        // in fds.
        std::vector<bool> closing(pairs.size(), false);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const pollfd& c = fds[2 + 2 * i];
            const pollfd& s = fds[3 + 2 * i];
            if (s.revents) {
                const Read r = readServer(pairs[i]);
                // A server that ended the session said why first: the
                // client hears it, late or not.
                if (r == Read::Ended)
                    flush(pairs[i], Clock::time_point::max());
                closing[i] = r != Read::Ok;
            }
            // A pair whose server side ended is not read from the client side again.
            if (!closing[i] && c.revents) {
                const Read r = readClient(pairs[i]);
                closing[i] = r == Read::Ended;
                // The server's end stays, in its transaction.
                if (r == Read::ClientDropped)
                    closeFd(pairs[i].client);
            }
            if (!closing[i] && pairs[i].client >= 0 && !flush(pairs[i], Clock::now()))
                closing[i] = true;
        }
        // Held COMMITs go out after every pair was read this round, once a row said "in progress"
        // or the owner asked.
        if (inProgressSeen || forwardNow.exchange(false)) {
            inProgressSeen = false;
            forwardHeld();
        }
        // A client or server that went away takes its other end with it.
        for (std::size_t i = pairs.size(); i-- > 0;)
            if (closing[i]) {
                closeFd(pairs[i].client);
                closeFd(pairs[i].server);
                pairs.erase(pairs.begin() + std::ptrdiff_t(i));
            }
        // Accepted last, so the new pair is not indexed into this round's fds.
        if (fds[1].revents & POLLIN)
            accept();
    }
    for (Pair& p : pairs) {
        closeFd(p.client);
        closeFd(p.server);
    }
    pairs.clear();
}

PgProxy::PgProxy(const QString& targetFolder, int targetPort, Listen on) : s_(std::make_unique<State>())
{
    // PostgreSQL's socket file name in the target folder. Any error below leaves error set and no
    // thread, so ok() is false.
    s_->target = targetFolder + QStringLiteral("/.s.PGSQL.") + QString::number(targetPort);
    s_->tcp = on == Listen::Tcp;
    if (::pipe2(s_->wake, O_CLOEXEC) != 0) {
        s_->error = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (s_->tcp) {
        s_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Port 0 from the zeroed addr lets the kernel pick a free port, which getsockname reads
        // back.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(addr);
        if (s_->listener < 0 || ::bind(s_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::getsockname(s_->listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
            s_->error = QStringLiteral("bind 127.0.0.1: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        s_->port = ntohs(addr.sin_port);
    } else {
        if (!s_->folder.isValid()) {
            s_->error = QStringLiteral("no temporary folder");
            return;
        }
        // Named as PostgreSQL's default port inside a folder of its own, so clients use host() and
        // 5432.
        s_->port = 5432;
        const QByteArray path = QFile::encodeName(listenPath() + QStringLiteral("/.s.PGSQL.5432"));
        s_->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (s_->listener < 0 || path.size() >= int(sizeof(addr.sun_path))) {
            s_->error = QStringLiteral("socket ") + QString::fromLocal8Bit(path);
            return;
        }
        std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
        if (::bind(s_->listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            s_->error = QStringLiteral("bind ") + QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                        QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
    }
    if (::listen(s_->listener, 64) != 0) {
        s_->error = QStringLiteral("listen: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // The thread gets a raw pointer; the destructor joins it before s_ is freed.
    s_->loop = std::thread([s = s_.get()] { s->run(); });
}

PgProxy::~PgProxy()
{
    // stop is set before the wake byte, so a poll waiting with no timeout returns and the thread
    // sees it.
    s_->stop = true;
    if (s_->wake[1] >= 0) {
        const char c = 0;
        [[maybe_unused]] const ssize_t w = ::write(s_->wake[1], &c, 1);
    }
    if (s_->loop.joinable())
        s_->loop.join();
    // Closed only after the join, since the thread polls and reads them.
    closeFd(s_->listener);
    closeFd(s_->wake[0]);
    closeFd(s_->wake[1]);
}

bool PgProxy::ok() const
{
    return s_->error.isEmpty();
}

QString PgProxy::error() const
{
    return s_->error;
}

QString PgProxy::listenPath() const
{
    return s_->tcp ? QString() : s_->folder.path();
}

QString PgProxy::host() const
{
    return s_->tcp ? QStringLiteral("127.0.0.1") : s_->folder.path();
}

int PgProxy::port() const
{
    return s_->port;
}

void PgProxy::setDelayPerRoundTrip(int ms)
{
    s_->delayMs = ms;
}

void PgProxy::dropAfterCommitAnswer(bool on)
{
    s_->dropAlways = on;
    // Turning always-drop off also disarms a pending single drop.
    if (!on)
        s_->dropNext = false;
}

void PgProxy::dropNextCommitAnswer()
{
    s_->dropNext = true;
}

int PgProxy::commitAnswersDropped() const
{
    return s_->dropped;
}

void PgProxy::holdNextCommitAnswer(std::function<void()> meanwhile)
{
    {
        std::lock_guard<std::mutex> guard(s_->meanwhileLock);
        // The callback is stored before holdNext is set, so the thread never sees holdNext without
        // it.
        s_->meanwhile = std::move(meanwhile);
    }
    s_->holdNext = true;
}

void PgProxy::dropClientAtNextCommit(bool afterInProgress)
{
    // Set before dropClientNext so the thread sees the mode before the drop it applies to.
    s_->forwardAfterInProgress = afterInProgress;
    s_->dropClientNext = true;
}

void PgProxy::forwardHeldCommit()
{
    s_->forwardNow = true;
    // The byte wakes the thread to check forwardNow even when no socket is ready.
    const char c = 1;
    [[maybe_unused]] const ssize_t w = ::write(s_->wake[1], &c, 1);
}

void PgProxy::stopListening()
{
    // From the next round the listener's slot is -1, which poll skips, so no one is accepted;
    // existing pairs go on.
    closeFd(s_->listener);
}

int PgProxy::commitsHeld() const
{
    return s_->held;
}

int PgProxy::commitsForwarded() const
{
    return s_->forwarded;
}

void PgProxy::refuseConnections(int n)
{
    // The next n connections are closed at once; -1 refuses every one, 0 ends refusing.
    s_->refusing = n;
}

int PgProxy::connectionsRefused() const
{
    return s_->refused;
}

void PgProxy::loseServerAfterNextCommit()
{
    // The next COMMIT answer is dropped and from then on every connection is refused.
    s_->refuseAfterDrop = true;
    s_->dropNext = true;
}
