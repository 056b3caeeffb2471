#include "ChannelClient.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace lrchannel {

namespace {

const char KeySeed[] = "LumivantInstance1";
constexpr uint32_t MaxMessageSize = 64u * 1024u * 1024u;
constexpr long long StaleLockMs = 30000;

long long nowMs()
{
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void sleepMs(int ms)
{
    struct timespec t {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The first `limit` bytes of a small file; empty when it cannot be read.
std::string readSmallFile(const char* path, size_t limit)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (text.size() >= limit)
            break;
    }
    (void)::close(fd);  // opened for reading only: closing it loses nothing
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

std::string hostName()
{
    struct utsname u {};
    return ::uname(&u) == 0 ? std::string(u.nodename) : std::string();
}

std::string machineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/usr/local/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        const std::string id = readSmallFile(path, 32);
        if (!id.empty())
            return id;
    }
    return std::string();
}

std::string bootId() { return readSmallFile("/proc/sys/kernel/random/boot_id", 36); }

// The file name of a process's program, as the lock file records it; "/ERROR/" when it is gone.
std::string processName(long long pid)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", pid);
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, target, PATH_MAX);
    if (n <= 0)
        return "/ERROR/";
    std::string name(target, size_t(n));
    const std::string deleted = " (deleted)";
    if (name.size() >= deleted.size() && name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0)
        name.resize(name.size() - deleted.size());
    return name.substr(name.rfind('/') + 1);
}

bool mkpath(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ascii(const char* text)
{
    for (; text && *text; ++text)
        if ((unsigned char)*text >= 0x80)
            return false;
    return true;
}

struct flock byteLock(short type, off_t byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

}  // namespace

std::string cleanPath(const std::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find('/', from);
        if (to == std::string::npos)
            to = path.size();
        const std::string part = path.substr(from, to - from);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string clean = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        clean += (i ? "/" : "") + parts[i];
    return clean.empty() ? std::string(".") : clean;
}

bool channelFolder(std::string& folder)
{
    // Names that are not plain ASCII are left to the full program, which decodes them as the
    // toolkit does.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (!ascii(runtime) || !ascii(cache) || !ascii(home))
        return false;
    struct stat st;
    if (runtime && runtime[0] == '/' && ::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 && (st.st_mode & S_IRWXU) == S_IRWXU) {
        folder = cleanPath(runtime);
        return true;
    }
    std::string base;
    if (cache && *cache) {
        if (cache[0] != '/')
            return false;
        base = cleanPath(cache);
    } else {
        if (!home || home[0] != '/')
            return false;
        base = cleanPath(std::string(home) + "/.cache");
    }
    if (!mkpath(base) || ::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    const std::string path = base + "/lumivant-" + std::to_string(::geteuid());
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool usable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                        ((st.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0)
        (void)::close(fd);  // a lock or a folder handle: nothing was written through it
    if (!usable)
        return false;
    folder = path;
    return true;
}

// ---- wire form ------------------------------------------------------------------------------

std::string sha256(const std::string& data)
{
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = data;
    const uint64_t bits = uint64_t(data.size()) * 8;
    m += char(0x80);
    while (m.size() % 64 != 56)
        m += char(0);
    for (int i = 7; i >= 0; --i)
        m += char((bits >> (i * 8)) & 0xff);
    const auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t((unsigned char)m[block + 4 * i]) << 24 | uint32_t((unsigned char)m[block + 4 * i + 1]) << 16 |
                   uint32_t((unsigned char)m[block + 4 * i + 2]) << 8 | uint32_t((unsigned char)m[block + 4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    std::string digest;
    for (uint32_t v : h)
        for (int i = 3; i >= 0; --i)
            digest += char((v >> (i * 8)) & 0xff);
    return digest;
}

std::string base64(const std::string& data)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        uint32_t v = uint32_t((unsigned char)data[i]) << 16;
        if (n > 1)
            v |= uint32_t((unsigned char)data[i + 1]) << 8;
        if (n > 2)
            v |= uint32_t((unsigned char)data[i + 2]);
        text += alphabet[(v >> 18) & 63];
        text += alphabet[(v >> 12) & 63];
        text += n > 1 ? alphabet[(v >> 6) & 63] : '=';
        text += n > 2 ? alphabet[v & 63] : '=';
    }
    return text;
}

std::string instanceKey(const std::string& application, const std::string& organisation, const std::string& domain,
                        const std::string& version, const std::string& executablePath, const std::string& user)
{
    std::string key = base64(sha256(std::string(KeySeed, 17) + application + organisation + domain + version +
                                    executablePath + user));
    for (char& c : key)
        if (c == '/')
            c = '_';
    return key;
}

uint16_t checksum(const char* data, size_t size)
{
    // CRC-16 of ISO 3309, four bits at a time (the toolkit's qChecksum).
    static const uint16_t table[16] = {0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
                                       0x8408, 0x9489, 0xa50a, 0xb58b, 0xc60c, 0xd68d, 0xe70e, 0xf78f};
    uint16_t crc = 0xffff;
    for (size_t i = 0; i < size; ++i) {
        unsigned c = (unsigned char)data[i];
        crc = uint16_t(((crc >> 4) & 0x0fff) ^ table[(crc ^ c) & 15]);
        c >>= 4;
        crc = uint16_t(((crc >> 4) & 0x0fff) ^ table[(crc ^ c) & 15]);
    }
    return uint16_t(~crc);
}

std::string checksumText(uint16_t sum)
{
    const auto digit = [](int d) { return char(d < 10 ? d + 48 : (d + 87) % 256); };
    std::string text;
    if (sum >= 256)
        text += digit(sum >> 8);
    text += digit(sum & 0xff);
    return text;
}

std::string handshake(const std::string& key, char type, uint32_t instanceId)
{
    std::string bytes = key;
    bytes += type;
    for (int i = 0; i < 4; ++i)
        bytes += char((instanceId >> (8 * i)) & 0xff);
    return bytes + checksumText(checksum(bytes.data(), bytes.size()));
}

std::string frame(const std::string& message)
{
    const uint32_t n = uint32_t(message.size());
    std::string bytes{char(n >> 24), char((n >> 16) & 0xff), char((n >> 8) & 0xff), char(n & 0xff)};
    return bytes + message;
}

bool answerNumber(const std::string& answer, long long& number)
{
    // Up to the first zero byte; blanks may stand before and after the number.
    const std::string text = answer.substr(0, answer.find('\0'));
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (!*p)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE)
        return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    if (*end)
        return false;
    number = value;
    return true;
}

// ---- the start-up lock ----------------------------------------------------------------------

StartupLock::Result StartupLock::tryOnce()
{
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Held : (errno == EACCES || errno == EROFS) ? Refused : Failed;
    // Nobody removes it as stale while this process lives.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const std::string text = std::to_string(::getpid()) + '\n' + processName(::getpid()) + '\n' + hostName() + '\n' +
                             machineId() + '\n' + bootId() + '\n';
    if (!writeAll(fd, text.data(), text.size())) {
        (void)::close(fd);  // failing already: the answer given stands
        (void)::unlink(m_path.c_str());  // failing already: a lock left half written is stale to the next
        return Failed;
    }
    m_fd = fd;
    return Taken;
}

bool StartupLock::stale() const
{
    const std::string text = readSmallFile(m_path.c_str(), 16384);
    std::vector<std::string> lines;
    size_t from = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t at = text.find('\n', from);
        lines.push_back(from < text.size() ? text.substr(from, at == std::string::npos ? std::string::npos : at - from)
                                           : std::string());
        from = at == std::string::npos ? text.size() : at + 1;
    }
    char* end = nullptr;
    const long long pid = lines[0].empty() ? 0 : std::strtoll(lines[0].c_str(), &end, 10);
    if (pid > 0 && end && !*end) {
        bool sameHost = lines[2].empty() || lines[2] == hostName();
        if (!lines[3].empty()) {
            const std::string ours = machineId();
            if (!ours.empty())
                sameHost = ours == lines[3];
        }
        if (sameHost) {
            if (!lines[4].empty() && lines[4] != bootId())
                return true;
            if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
                return true;
            if (processName(pid) != lines[1].substr(lines[1].rfind('/') + 1))
                return true;
        }
    }
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0)
        return false;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (now.tv_sec - st.st_mtim.tv_sec) * 1000LL + (now.tv_nsec - st.st_mtim.tv_nsec) / 1000000;
    return std::llabs(age) > StaleLockMs;
}

StartupLock::Result StartupLock::take(int limitMs, long long* holder)
{
    const long long deadline = nowMs() + limitMs;
    // Senders hold the lock for a millisecond or so, and many start at once (a batch): a look
    // every few milliseconds, apart by process, finds it free soon after it is (the toolkit's
    // first look after 100 ms would leave the session without a request meanwhile).
    int sleep = 1;
    for (;;) {
        const Result result = tryOnce();
        if (result != Held)
            return result;
        if (stale()) {
            // Two processes never remove it at once.
            StartupLock removal(m_path + ".rmlock");
            if (removal.tryOnce() == Taken && stale()) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
                const bool removed = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(m_path.c_str()) == 0;
                if (fd >= 0)
                    (void)::close(fd);  // a lock or a folder handle: nothing was written through it
                if (removed)
                    continue;
            }
        }
        const long long left = deadline - nowMs();
        if (left <= 0) {
            if (holder) {
                const std::string text = readSmallFile(m_path.c_str(), 64);
                *holder = std::strtoll(text.c_str(), nullptr, 10);
            }
            return Held;
        }
        sleepMs(int(std::min<long long>(sleep + ::getpid() % 3, left)));
        sleep = std::min(sleep * 2, 16);
    }
}

void StartupLock::release()
{
    if (m_fd < 0)
        return;
    (void)::close(m_fd);  // a lock or a folder handle: nothing was written through it
    m_fd = -1;
    // The lock's name goes with its holder; one already gone (taken over as stale) is no failure.
    (void)::unlink(m_path.c_str());
}

// ---- the instance lock ----------------------------------------------------------------------

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        (void)::close(m_fd);  // a lock or a folder handle: nothing was written through it
}

bool InstanceLock::open(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return m_fd >= 0;
}

bool InstanceLock::lockDecision(int limitMs, long long& holder)
{
    const long long deadline = nowMs() + limitMs;
    for (;;) {
        struct flock range = byteLock(F_WRLCK, 0);
        if (::fcntl(m_fd, F_SETLK, &range) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            holder = 0;
            return false;
        }
        if (nowMs() >= deadline) {
            struct flock probe = byteLock(F_WRLCK, 0);
            holder = ::fcntl(m_fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? probe.l_pid : -1;
            return false;
        }
        sleepMs(10);
    }
}

void InstanceLock::unlockDecision()
{
    struct flock range = byteLock(F_UNLCK, 0);
    ::fcntl(m_fd, F_SETLK, &range);
}

uint32_t InstanceLock::nextSecondaryId()
{
    char text[16] = {};
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    std::string number(text, size_t(std::max<ssize_t>(0, n)));
    const size_t first = number.find_first_not_of(" \t\n\v\f\r");
    const size_t last = number.find_last_not_of(" \t\n\v\f\r");
    number = first == std::string::npos ? std::string() : number.substr(first, last - first + 1);
    char* end = nullptr;
    const unsigned long long value = number.empty() ? 0 : std::strtoull(number.c_str(), &end, 10);
    const bool valid = !number.empty() && number[0] != '-' && number[0] != '+' && end && !*end && value <= UINT32_MAX;
    const uint32_t id = uint32_t(valid ? value : 0) + 1;
    const std::string next = std::to_string(id) + '\n';
    if (::pwrite(m_fd, next.data(), next.size(), 0) == ssize_t(next.size()))
        (void)!::ftruncate(m_fd, off_t(next.size()));
    return id;
}

// ---- the connection -------------------------------------------------------------------------

Connection::Result Connection::send(const std::string& socketPath, const std::string& handshakeBytes,
                                    const std::string& message, int timeoutMs, long long& peer)
{
    close();
    struct sockaddr_un address {};
    if (socketPath.size() >= sizeof address.sun_path)
        return NoListener;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return NoListener;
    // A listener whose queue is full refuses for now: asked again until the time limit.
    const long long deadline = nowMs() + timeoutMs;
    while (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || nowMs() >= deadline) {
            close();
            return NoListener;
        }
        sleepMs(1);
    }
    // Nothing, not even the handshake, goes to a listener of another user.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials ||
        credentials.uid != ::geteuid()) {
        peer = length == sizeof credentials ? (long long)credentials.uid : -1;
        close();
        return OtherUser;
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK);
    const std::string framed = frame(message);
    if (!writeAll(m_fd, handshakeBytes.data(), handshakeBytes.size()) || !writeAll(m_fd, framed.data(), framed.size())) {
        close();
        return NoListener;
    }
    return Sent;
}

Connection::Answer Connection::awaitAnswer(int timeoutMs, std::string& answer)
{
    std::string buffer;
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        if (buffer.size() >= 4) {
            const uint32_t length = uint32_t((unsigned char)buffer[0]) << 24 | uint32_t((unsigned char)buffer[1]) << 16 |
                                    uint32_t((unsigned char)buffer[2]) << 8 | uint32_t((unsigned char)buffer[3]);
            if (length > MaxMessageSize) {
                close();
                return Closed;
            }
            if (buffer.size() - 4 >= length) {
                answer = buffer.substr(4, length);
                return Answered;
            }
        }
        const long long left = deadline - nowMs();
        if (left <= 0)
            return TimedOut;
        struct pollfd p {m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::min<long long>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The frames read before the end were looked at above: none is whole.
            close();
            return Closed;
        }
        buffer.append(chunk, size_t(n));
    }
}

void Connection::close()
{
    if (m_fd >= 0)
        (void)::close(m_fd);  // a socket: what it carried was answered already
    m_fd = -1;
}

}  // namespace lrchannel
