// One session of usage tracking: a session id, the installation's client id (kept in the
// store), the machine description and the event store. Every event is written to the store
// at once as a JSON text; nothing is ever sent from here. The session is claimed for as long as
// the tracker lives, so that no other program hands its events on meanwhile.
#pragma once

#include "ATSysInfo.h"
#include "Persister.h"
#include "SessionClaims.h"

#include <atomic>
#include <string>

class ATApp {
public:
    explicit ATApp(std::string dbPath);
    ~ATApp();
    ATApp(const ATApp&) = delete;
    ATApp& operator=(const ATApp&) = delete;

    void Start();
    void Stop();
    void EventTrack(std::string category, std::string name);
    void EventTrackNum(std::string category, std::string name, double value);
    void EventTrackTxt(std::string category, std::string name, std::string text);

    std::string GetJsonEventStringNum(std::string category, std::string name, double value, std::string sessionId);
    std::string GetJsonEventStringTxt(std::string category, std::string name, std::string text,
                                      std::string sessionId);

    void GenerateSessionID();
    void GenerateClientID();
    // Text events named "image_saved" recorded by this tracker.
    int GetSaveCounter() const { return m_saveCounter.load(); }

    const std::string& GetSessionID() const { return m_sessionId; }
    const std::string& GetClientID() const { return m_clientId; }
    ATSysInfo& GetSysInfo() { return m_sysInfo; }
    Persister& GetPersister() { return m_persister; }
    // The claims this tracker holds: its own session's, and those of ended programs' sessions
    // that it is handing on.
    SessionClaims& GetSessionClaims() { return m_claims; }

private:
    std::string m_sessionId;
    std::string m_clientId;
    ATSysInfo m_sysInfo;
    Persister m_persister;
    std::atomic<int> m_saveCounter{0};
    SessionClaims m_claims;
};

// A new random GUID as 36 characters: lower-case hexadecimal in groups of 8, 4, 4, 4 and 12.
std::string newGuidText();
