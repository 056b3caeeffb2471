/*
 * Turns each tracked action into a JSON text and hands it to the store at once under the current
 * session id. The constructor gives the store its claims first, then claims a new session id and
 * loads or makes the client id, so events can be recorded once it returns. The three EventTrack
 * methods share one builder for the common fields; the numeric and text kinds add one of their
 * own.
 */
#include "ATApp.h"

#include <guid.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>

namespace {

enum EventType { PlainEvent = 1, NumericEvent = 2, TextEvent = 3 };

// The clock is read first, as the time of recording.
Json::Value eventObject(EventType type, const std::string& category, const std::string& name,
                        const std::string& sessionId)
{
    Json::Value event(Json::objectValue);
    // Kept as a string: a nanosecond count near 1.7e18 is beyond 2^53, so a reader holding JSON
    // numbers as doubles would round it.
    event["ts"] = std::to_string(trackerTimeStamp());
    event["EventType"] = static_cast<int>(type);
    event["category"] = category;
    event["name"] = name;
    event["sessionID"] = sessionId;
    return event;
}

std::string text(const Json::Value& event) { return Json::writeString(Json::StreamWriterBuilder(), event); }

}  // namespace

std::string newGuidText()
{
    std::ostringstream out;
    out << GuidGenerator().newGuid();
    return out.str();
}

ATApp::ATApp(std::string dbPath) : m_persister(dbPath), m_claims(dbPath)
{
    // The trim takes no session a running program holds.
    m_persister.setClaims(&m_claims);
    m_saveCounter = 0;
    GenerateSessionID();
    m_clientId = m_persister.getClientId();
    if (m_clientId.empty()) {
        GenerateClientID();
        // Unstored, the id serves this run only: the next start makes another.
        if (!m_persister.setClientId(m_clientId))
            std::fprintf(stderr, "The usage statistics' client id could not be stored in '%s': the next start "
                                 "counts as another client\n",
                         dbPath.c_str());
    }
    m_sysInfo.GetSysInfo();
}

// What is left of the session in the store belongs to no running program from here on.
ATApp::~ATApp() { m_claims.release(m_sessionId, true); }

// Start and Stop only record events: neither makes a session id nor touches its claim.
void ATApp::Start() { EventTrack("session", "session_start"); }
void ATApp::Stop() { EventTrack("session", "session_stop"); }

void ATApp::EventTrack(std::string category, std::string name)
{
    m_persister.storeEvent(text(eventObject(PlainEvent, category, name, m_sessionId)), m_sessionId);
}

void ATApp::EventTrackNum(std::string category, std::string name, double value)
{
    m_persister.storeEvent(GetJsonEventStringNum(category, name, value, m_sessionId), m_sessionId);
}

void ATApp::EventTrackTxt(std::string category, std::string name, std::string text)
{
    m_persister.storeEvent(GetJsonEventStringTxt(category, name, text, m_sessionId), m_sessionId);
    if (name == "image_saved")
        ++m_saveCounter;
}

std::string ATApp::GetJsonEventStringNum(std::string category, std::string name, double value,
                                         std::string sessionId)
{
    Json::Value event = eventObject(NumericEvent, category, name, sessionId);
    event["value"] = value;
    return text(event);
}

// Calling the third parameter text, as the header does, would hide the text() helper used below.
std::string ATApp::GetJsonEventStringTxt(std::string category, std::string name, std::string textValue,
                                         std::string sessionId)
{
    Json::Value event = eventObject(TextEvent, category, name, sessionId);
    event["text"] = textValue;
    return text(event);
}

// Claimed before its first event is stored.
void ATApp::GenerateSessionID()
{
    // The old id has to be let go while m_sessionId still holds it; its events stay in the store.
    m_claims.release(m_sessionId, false);
    m_sessionId = newGuidText();
    m_claims.claim(m_sessionId);
}
// Changes the id in memory only; storing it is a separate step, which the constructor takes.
void ATApp::GenerateClientID() { m_clientId = newGuidText(); }
