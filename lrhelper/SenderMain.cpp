// LumivantOmnisLR. A photograph's sender (one path, nothing else: the photo manager starts one
// such process per photograph beside a running session) is served here, over plain system calls:
// the start-up lock, the channel, the answer. Every other role, and every case the sender cannot
// settle by itself (nothing listening all through its wait, a refused photograph to explain, a
// folder it cannot vouch for), goes to the full program, loaded from beside this one, in this
// same process: its identity (program path, channel key, process name) is this one's.
#include "ChannelClient.h"
#include "lmv/FileSizeSignal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const ApplicationName = "Lumivant Omnis LR v3";
const char* const Organisation = "Orvalis";
const char* const RolesLibrary = "/../lib/lumivant/LumivantOmnisLR-roles.so";
const char* const ExplainLibrary = "/../lib/lumivant/LumivantOmnisLR-explain.so";

// The sender's bounds, as the full program's (and the tests' settings of them).
int boundMs(const char* variable, int standard)
{
    const char* text = std::getenv(variable);
    if (!text || !*text)
        return standard;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return !*end && errno == 0 && value >= 0 && value <= INT_MAX ? int(value) : standard;
}
constexpr int SendTimeoutMs = 100;
constexpr int SessionWaitLimitMs = 10000;
constexpr int SessionRetryMs = 50;
constexpr int LockWaitLimitMs = 60000;
constexpr int AnswerWaitLimitMs = 30 * 60 * 1000;
constexpr int BadCommandLine = 1, BadQuality = 2;
constexpr int SessionUnreachable = 69, NoAnswer = 70, BadAnswer = 76, PathNotCarried = 65;

std::string programPath;

// What the full program is given to do.
enum Handover { Run = 0, LookedForSession = 1 };

void* rolesLibrary()
{
    const std::string path = programPath.substr(0, programPath.rfind('/')) + RolesLibrary;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        std::fprintf(stderr, "LumivantOmnisLR: the export helper's roles cannot be loaded: %s\n", ::dlerror());
    return library;
}

int runFullProgram(int argc, char** argv, Handover handover)
{
    void* library = rolesLibrary();
    using Run = int (*)(int, char**, int);
    const auto run = library ? reinterpret_cast<Run>(::dlsym(library, "lumivantLrRun")) : nullptr;
    return run ? run(argc, argv, handover) : 1;
}

// One line, as the full program says it (its names made printable there).
void complain(const std::string& text) { std::fprintf(stderr, "LumivantOmnisLR: %s\n", text.c_str()); }

// The log lines a sender writes, in the shared folder's log (as the full program's message handler
// writes them); none when the folder is not there.
struct Log {
    std::string path;
    void line(const char* kind, const std::string& text) const
    {
        if (path.empty())
            return;
        FILE* out = std::fopen(path.c_str(), "a");
        if (!out)
            return;
        char stamp[32] = {};
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        std::fprintf(out, "%s %s: %s (unknown:0, unknown)\n", stamp, kind, text.c_str());
        // The log serves the developers: a line it could not keep changes nothing the user asked.
        (void)std::fclose(out);
    }
};

bool ascii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// The sender's own path to the log; false when the environment is one the full program should read.
bool logPath(std::string& path)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (data && *data) {
        if (data[0] != '/' || !ascii(data))
            return false;
        base = data;
    } else {
        if (!home || home[0] != '/' || !ascii(home))
            return false;
        base = std::string(home) + "/.local/share";
    }
    path = lrchannel::cleanPath(base + "/" + Organisation) + "/Lumivant Shared/LumivantOmnisV3.log";
    struct stat st;
    // The log is started afresh past its size limit.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 1000000)
        (void)::unlink(path.c_str());  // a log that stays long is only appended to

    return true;
}

extern "C" void onSignal(int signal) { _exit(128 + signal); }

}  // namespace

int main(int argc, char** argv)
{
    lmv::ignoreFileSizeSignal();
    char* exe = ::realpath("/proc/self/exe", nullptr);
    if (!exe) {
        std::fprintf(stderr, "LumivantOmnisLR: the program's own path cannot be read: %s\n", std::strerror(errno));
        return 1;
    }
    programPath = exe;
    std::free(exe);
    // The usage and the missing values, said here as the full program's parser says them.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fprintf(stderr, "LumivantOmnisLR: Unknown option '%s'.\n%s\n", argv[1][1] == '-' ? "help" : "h", lrchannel::Usage);
        return BadCommandLine;
    }
    if (argc == 2 && argv[1][0] == '-' && std::strchr("lpq", argv[1][1]) && argv[1][1] && !argv[1][2]) {
        std::fprintf(stderr, "LumivantOmnisLR: Missing value after '%s'.\n", argv[1]);
        // A quality with no value is a quality no session could take.
        return argv[1][1] == 'q' ? BadQuality : BadCommandLine;
    }
    // A sender names one photograph and nothing else.
    const char* photo = argc == 2 && argv[1][0] != '-' ? argv[1]
                        : argc == 3 && std::strcmp(argv[1], "--") == 0 ? argv[2]
                                                                       : nullptr;
    std::string folder;
    Log log;
    if (!photo || !*photo || !ascii(programPath) || !logPath(log.path) || !lrchannel::channelFolder(folder))
        return runFullProgram(argc, argv, Run);

    lrchannel::StartupLock lock(folder + "/LumivantLightRoomPlugin.lock");
    const auto takeLock = [&](int limitMs) {
        long long holder = 0;
        const lrchannel::StartupLock::Result got = lock.take(limitMs, &holder);
        if (got == lrchannel::StartupLock::Held)
            complain(holder > 0 ? "the start-up lock '" + folder + "/LumivantLightRoomPlugin.lock' is held by process " +
                                      std::to_string(holder) + " and was not released within " +
                                      std::to_string(limitMs / 1000) + " s"
                                : "the start-up lock '" + folder + "/LumivantLightRoomPlugin.lock' was not released within " +
                                      std::to_string(limitMs / 1000) + " s");
        return got;
    };
    const lrchannel::StartupLock::Result got = takeLock(LockWaitLimitMs);
    if (got == lrchannel::StartupLock::Held)
        return -1;
    if (got != lrchannel::StartupLock::Taken)
        return runFullProgram(argc, argv, Run);  // it says why the lock cannot be made

    log.line("Info", std::string("LumivantOmnisLR ") + LMV_VERSION);
    const std::string user = std::to_string(::getuid());
    const std::string key = lrchannel::instanceKey(ApplicationName, Organisation, "", LMV_VERSION, programPath, user);
    const std::string socketPath = folder + "/" + key;
    // A local socket's name holds at most 107 bytes: no session can listen at a longer one.
    if (socketPath.size() >= sizeof(sockaddr_un::sun_path)) {
        complain("the channel's path '" + socketPath + "' is too long for a local socket (" +
                 std::to_string(socketPath.size()) + " bytes, at most " + std::to_string(sizeof(sockaddr_un::sun_path) - 1) +
                 "); set XDG_RUNTIME_DIR or XDG_CACHE_HOME to a shorter folder; nothing was sent");
        return SessionUnreachable;
    }
    lrchannel::InstanceLock instance;
    long long holder = 0;
    if (!instance.open(socketPath + ".lock") || !instance.lockDecision(boundMs("LMV_TEST_DECISION_WAIT_MS", 10000), holder)) {
        if (holder == 0) {
            lock.release();
            return runFullProgram(argc, argv, Run);  // it says why the instance lock cannot be had
        }
        std::fprintf(stderr,
                     "LumivantOmnisLR: the single-instance channel cannot be set up: the instance lock '%s.lock' is held "
                     "by process %lld and was not released within %d s\n",
                     socketPath.c_str(), holder, boundMs("LMV_TEST_DECISION_WAIT_MS", 10000) / 1000);
        std::exit(1);
    }
    const uint32_t id = instance.nextSecondaryId();
    // A signal to end ends the sender with the status the full program gives it; a write to a
    // session that went away fails as a write.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onSignal;
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGXCPU, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS})
        sigaction(s, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    instance.unlockDecision();

    log.line("Warning", "========================= main()");
    log.line("Warning", "argc= " + std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        log.line("Warning", "argv[ " + std::to_string(i) + " ]= " + argv[i]);
    log.line("Warning", "after Connect ");

    std::string path = photo;
    if (path[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here) {
            complain("the working folder cannot be named, so the photograph's path cannot be made absolute");
            return PathNotCarried;
        }
        const std::string cwd = here;
        std::free(here);
        path = cwd + (cwd.back() == '/' ? "" : "/") + path;
    }

    // Looks for the session until it listens: one that is starting holds the start-up lock until
    // then, so each look waits for that lock first.
    const std::string hello = lrchannel::handshake(key, 'R', id);
    const int lookLimitMs = boundMs("LMV_TEST_SESSION_WAIT_MS", SessionWaitLimitMs);
    struct timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    lrchannel::Connection connection;
    for (;;) {
        long long peer = -1;
        const lrchannel::Connection::Result sent = connection.send(socketPath, hello, path, SendTimeoutMs, peer);
        lock.release();
        if (sent == lrchannel::Connection::Sent)
            break;
        if (sent == lrchannel::Connection::OtherUser) {
            complain("the channel '" + socketPath + "' is held by a process of another user (uid " + std::to_string(peer) +
                     "); nothing was sent");
            return SessionUnreachable;
        }
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000 >= lookLimitMs)
            // Nothing listened all through the wait: the full program opens the window in the
            // session's place, or says why it cannot.
            return runFullProgram(argc, argv, LookedForSession);
        struct timespec pause {0, SessionRetryMs * 1000000L};
        nanosleep(&pause, nullptr);
        if (takeLock(LockWaitLimitMs) != lrchannel::StartupLock::Taken)
            return -1;
    }

    std::string answer;
    const lrchannel::Connection::Answer came = connection.awaitAnswer(AnswerWaitLimitMs, answer);
    if (came != lrchannel::Connection::Answered) {
        complain(came == lrchannel::Connection::Closed ? "the export session ended without answering"
                                                       : "no answer from the export session in time");
        return NoAnswer;
    }
    long long number = 0;
    const bool isNumber = lrchannel::answerNumber(answer, number);
    log.line("Debug", "response " + std::to_string(isNumber ? number : 0));
    if (!isNumber) {
        complain("the export session's answer is not a status");
        return BadAnswer;
    }
    // A status is cut to 8 bits by the system: never 0 unless the answer is.
    const int status = number == 0 ? 0 : (int(uint64_t(number) & 0xff) == 0 ? 1 : int(uint64_t(number) & 0xff));
    if (status != 0) {
        // The session answers a number only: the sender says why, as the window names it, over
        // the image layer alone; a line beyond ASCII is the full program's to make printable.
        const std::string plainPath = programPath.substr(0, programPath.rfind('/')) + ExplainLibrary;
        void* plain = ::dlopen(plainPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        using Plain = int (*)(const char*, const char*, int);
        const auto explainPlain = plain ? reinterpret_cast<Plain>(::dlsym(plain, "lumivantLrExplainPlain")) : nullptr;
        if (!explainPlain || !explainPlain(path.c_str(), photo, status)) {
            void* library = rolesLibrary();
            using Explain = void (*)(const char*, const char*, int);
            const auto explain = library ? reinterpret_cast<Explain>(::dlsym(library, "lumivantLrExplain")) : nullptr;
            if (explain)
                explain(path.c_str(), photo, status);
        }
    }
    return status;
}
