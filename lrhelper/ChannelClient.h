// The export helper's sending end of the single-instance channel, in plain C++ over the system's
// calls: a photograph's sender links nothing else, so it starts in a millisecond or two instead of
// loading the toolkit and the imaging libraries. It speaks the channel's wire form and keeps its
// checks (the private folder, the peer's user) and the start-up lock's file format, so its peers
// cannot tell it from the full program.
#pragma once

#include <cstdint>
#include <string>

namespace lrchannel {

// The program's usage, shown to one asking for help (it declares no help option).
constexpr const char* Usage =
    "usage: LumivantOmnisLR -p PRESET -q QUALITY (start the hidden export session) | "
    "LumivantOmnisLR PHOTO (correct PHOTO in place through the session) | "
    "LumivantOmnisLR -s (end the session) | LumivantOmnisLR -l LISTFILE | "
    "LumivantOmnisLR PHOTO PHOTO... (open the helper's window)";

// A path with doubled slashes, "." and ".." folded away and no trailing slash (as the toolkit
// cleans one).
std::string cleanPath(const std::string& path);

// The channel's folder, as SingleApplication::channelFolder finds and checks it. False when it
// cannot be had: the full program then says why.
bool channelFolder(std::string& folder);

// The instance key of the channel (SingleApplication::deriveKey with the user scope).
std::string instanceKey(const std::string& application, const std::string& organisation, const std::string& domain,
                        const std::string& version, const std::string& executablePath, const std::string& user);
std::string sha256(const std::string& data);
std::string base64(const std::string& data);
uint16_t checksum(const char* data, size_t size);
std::string checksumText(uint16_t checksum);
std::string handshake(const std::string& key, char type, uint32_t instanceId);
std::string frame(const std::string& message);

// An answer's number as the toolkit reads one; false when it is not a number.
bool answerNumber(const std::string& answer, long long& number);

// The start-up lock, in the file format and protocol of the toolkit's lock file: a file made
// exclusively and flocked, holding pid, program, host, machine id and boot id; one whose holder is
// gone (or older than 30 s) is removed under a second lock and taken over.
class StartupLock {
public:
    explicit StartupLock(std::string path) : m_path(std::move(path)) {}
    ~StartupLock() { release(); }
    enum Result { Taken, Held, Refused, Failed };
    // Waits at most `limitMs`; `holder` is the holding process when Held.
    Result take(int limitMs, long long* holder = nullptr);
    void release();
    bool held() const { return m_fd >= 0; }

private:
    Result tryOnce();
    bool stale() const;
    std::string m_path;
    int m_fd = -1;
};

// The instance lock file beside the socket: its byte 0 is held while a process decides its role.
class InstanceLock {
public:
    ~InstanceLock();
    bool open(const std::string& path);
    // False when the decision lock was not had within `limitMs` (`holder` then the holding
    // process) or cannot be taken.
    bool lockDecision(int limitMs, long long& holder);
    void unlockDecision();
    // The next secondary's number, counted in the file (the decision lock held).
    uint32_t nextSecondaryId();

private:
    int m_fd = -1;
};

// One connection to the primary.
class Connection {
public:
    ~Connection() { close(); }
    enum Result { Sent, NoListener, OtherUser };
    // Connects within `timeoutMs`, checks that the peer is this user, sends the handshake and
    // the message's frame. `peer` is the other user's id when OtherUser.
    Result send(const std::string& socketPath, const std::string& handshakeBytes, const std::string& message,
                int timeoutMs, long long& peer);
    enum Answer { Answered, Closed, TimedOut };
    // Waits at most `timeoutMs` for the first whole frame of the answer.
    Answer awaitAnswer(int timeoutMs, std::string& answer);
    void close();

private:
    int m_fd = -1;
};

}  // namespace lrchannel
