// Which sessions of a store a tracker may hand on: its own, and those whose tracker is gone. Every
// tracker holds a claim on its session (a locked file in the folder beside the store, named
// "<store>-sessions") for as long as it lives; the kernel lets go of it when its program ends,
// however it ends. A session whose claim is free, or that has none (it ended, or was stored by a
// build that made none), belongs to no running program: whoever claims it first hands it on.
#pragma once

#include <map>
#include <string>
#include <vector>

class SessionClaims {
public:
    explicit SessionClaims(const std::string& storePath);
    // Lets go of every claim still held, leaving their files for whoever hands the sessions on.
    ~SessionClaims();
    SessionClaims(const SessionClaims&) = delete;
    SessionClaims& operator=(const SessionClaims&) = delete;

    // Takes the claim of `session`; false when a running tracker holds it or it cannot be made.
    bool claim(const std::string& session);
    bool holds(const std::string& session) const { return m_held.count(session) != 0; }
    // Lets go of the claim; with `remove` (its events are gone from the store) its file goes too.
    void release(const std::string& session, bool remove);
    // The claims' files left by programs that ended after their sessions were handed on: removed,
    // but none of a session in `stored`, nor one a running tracker holds.
    void sweep(const std::vector<std::string>& stored);

    // The file name of a session's claim: the session id itself when it is a plain one, else a
    // digest of it, so that no stored id can name a file elsewhere.
    static std::string fileName(const std::string& session);

private:
    std::string path(const std::string& session) const { return m_folder + "/" + fileName(session); }

    std::string m_folder;
    std::map<std::string, int> m_held;
};
