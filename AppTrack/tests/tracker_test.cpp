// The usage tracker: sessions, client ids, the JSON form of the three event kinds, time
// stamps and the save counter.
#include "ATApp.h"
#include "StoreFixture.h"
#include "TrackerFixture.h"

#include <regex>

namespace {

const std::regex guidForm("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

}  // namespace

TEST(Tracker, AnIdleSessionRecordsStartAndStopUnderOneSessionId)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    std::string session;
    {
        ATApp app(db);
        session = app.GetSessionID();
        app.Start();
        app.Stop();
    }
    const auto events = storedEvents(db);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["name"].asString(), "session_start");
    EXPECT_EQ(events[1]["name"].asString(), "session_stop");
    for (const auto& e : events) {
        EXPECT_EQ(e["EventType"].asInt(), 1);
        EXPECT_EQ(e["category"].asString(), "session");
        EXPECT_EQ(e["sessionID"].asString(), session);
        EXPECT_FALSE(e.isMember("text"));
        EXPECT_FALSE(e.isMember("value"));
    }
    EXPECT_TRUE(std::regex_match(session, guidForm)) << session;
}

// A new tracker holds the machine's description from the start, taken while it was made.
TEST(Tracker, ANewTrackerHasDescribedTheMachine)
{
    TempFolder dir;
    const uint64_t before = trackerTimeStamp();
    ATApp app(dir.file("metrics.db"));
    const uint64_t after = trackerTimeStamp();
    const ATSysInfo& info = app.GetSysInfo();
    EXPECT_GE(info.GetTimeStamp(), before);
    EXPECT_LE(info.GetTimeStamp(), after);
    EXPECT_GE(info.GetCpuCount(), 1u);
    EXPECT_GT(info.GetRamTotal(), 0u);
    EXPECT_EQ(info.GetOsBits(), 64);
    EXPECT_FALSE(info.GetOsVersion().empty());
}

TEST(Tracker, TrackersOnOneFileShareTheClientIdButNotTheSession)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    std::string client, session;
    {
        ATApp first(db);
        client = first.GetClientID();
        session = first.GetSessionID();
    }
    ATApp second(db);
    EXPECT_TRUE(std::regex_match(client, guidForm)) << client;
    EXPECT_EQ(second.GetClientID(), client);
    EXPECT_NE(second.GetSessionID(), session);
    EXPECT_EQ(Persister(dir.file("other.db")).getClientId(), "");
}

TEST(Tracker, EventKindsAndTimeStamps)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    const uint64_t before = trackerTimeStamp();
    {
        ATApp app(db);
        app.EventTrackNum("import", "image_opened", 3.5);
        app.EventTrackTxt("export", "image_saved", "");
    }
    const uint64_t after = trackerTimeStamp();
    const auto events = storedEvents(db);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["EventType"].asInt(), 2);
    EXPECT_TRUE(events[0]["value"].isDouble());
    EXPECT_EQ(events[0]["value"].asDouble(), 3.5);
    EXPECT_EQ(events[1]["EventType"].asInt(), 3);
    EXPECT_TRUE(events[1]["text"].isString());
    EXPECT_EQ(events[1]["text"].asString(), "");
    for (const auto& e : events) {
        const std::string ts = e["ts"].asString();
        ASSERT_TRUE(e["ts"].isString() && isDigits(ts)) << ts;
        EXPECT_EQ(ts.substr(ts.size() - 3), "000");
        EXPECT_GE(std::stoull(ts), before);
        EXPECT_LE(std::stoull(ts), after);
    }
}

TEST(Tracker, OnlyTextEventsNamedImageSavedCount)
{
    TempFolder dir;
    ATApp app(dir.file("metrics.db"));
    app.EventTrack("export", "image_saved");
    app.EventTrackNum("export", "image_saved", 1);
    app.EventTrackTxt("export", "image_saved_too", "x");
    app.EventTrackTxt("export", "Image_saved", "x");
    EXPECT_EQ(app.GetSaveCounter(), 0);
    app.EventTrackTxt("export", "image_saved", "file|0|");
    app.EventTrackTxt("anything", "image_saved", "");
    EXPECT_EQ(app.GetSaveCounter(), 2);
}

TEST(Tracker, JsonOfAnEventForAnotherSession)
{
    TempFolder dir;
    ATApp app(dir.file("metrics.db"));
    Json::Value v;
    Json::Reader().parse(app.GetJsonEventStringTxt("c", "n", "t\"x", "other"), v);
    EXPECT_EQ(v["sessionID"].asString(), "other");
    EXPECT_EQ(v["text"].asString(), "t\"x");
    EXPECT_EQ(Persister(dir.file("metrics.db")).countEvents(), 0);  // nothing stored
}

// The trim at the limit takes the oldest session no running program holds: a live tracker's
// session stays whole however old it is, and an ended program's goes.
TEST(Tracker, TheTrimLeavesTheSessionsOfRunningProgramsWhole)
{
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    ATApp live(db);
    live.Start();
    fillEvents(db, live.GetSessionID(), 600);
    fillEvents(db, "ended", 400);
    ATApp app(db);
    app.Start();
    app.Stop();
    Persister store(db);
    int liveEvents = 0, ended = 0, own = 0;
    for (const auto& stored : store.getSessionEvents()) {
        liveEvents += stored.first == live.GetSessionID();
        ended += stored.first == "ended";
        own += stored.first == app.GetSessionID();
    }
    EXPECT_EQ(liveEvents, 601);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(own, 2);
}
