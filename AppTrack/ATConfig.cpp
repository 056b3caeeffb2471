#include "ATConfig.h"

#include "ATApp.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

// One document per process, shared by every ATConfig; each write replaces its two members.
Json::Value& usageDocument()
{
    static Json::Value doc(Json::objectValue);
    return doc;
}

namespace {

bool writeWhole(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

ATConfig::ATConfig(std::string url, std::string folder, std::string appName, std::string appVersion,
                   std::string appBuild)
    : m_url(std::move(url)),
      m_folder(std::move(folder)),
      m_appName(std::move(appName)),
      m_appVersion(std::move(appVersion)),
      m_appBuild(std::move(appBuild))
{
}

void ATConfig::ImportSysInfo(ATSysInfo* info, std::string clientId)
{
    info->GetSysInfo();
    Json::Value sys(Json::objectValue);
    sys["AppBuild"] = m_appBuild;
    sys["AppName"] = m_appName;
    sys["AppVersion"] = m_appVersion;
    sys["ClientID"] = clientId;
    sys["CpuBits"] = Json::UInt(info->GetCpuBits());
    sys["CpuCount"] = Json::UInt(info->GetCpuCount());
    sys["CpuName"] = info->GetCpuName();
    sys["CpuVendor"] = info->GetCpuVendor();
    Json::Value displays;  // null without screens
    for (const auto& size : info->GetDisplays()) {
        Json::Value display(Json::objectValue);
        display["Width"] = Json::UInt(size.first);
        display["Height"] = Json::UInt(size.second);
        displays.append(display);
    }
    sys["DisplayGeometries"] = displays;
    sys["LocaleCountry"] = info->GetLocaleCountry();
    sys["LocaleLanguage"] = info->GetLocaleLanguage();
    sys["OsBits"] = Json::UInt(info->GetOsBits());
    sys["OsName"] = info->GetOsName();
    sys["OsVersion"] = info->GetOsVersion();
    sys["RamTotal"] = Json::UInt64(info->GetRamTotal());
    sys["ts"] = std::to_string(info->GetTimeStamp());
    usageDocument()["SysInfo"] = sys;
}

void ATConfig::ImportEvents(ATApp* app)
{
    // The sessions are claimed before their events are read: a program that handed one on before
    // this claim removed its events first, so none is carried twice.
    SessionClaims& claims = app->GetSessionClaims();
    for (const std::string& session : m_carried)
        if (session != app->GetSessionID())
            claims.release(session, false);
    m_carried.clear();
    std::set<std::string> carried{app->GetSessionID()};
    m_carried.push_back(app->GetSessionID());
    for (const std::string& session : app->GetPersister().getSessions())
        if (!carried.count(session) && claims.claim(session)) {
            carried.insert(session);
            m_carried.push_back(session);
        }
    Json::Value events;  // stays null for an empty store
    Json::Reader reader;
    for (const auto& stored : app->GetPersister().getSessionEvents()) {
        if (!carried.count(stored.first))
            continue;
        const std::string& text = stored.second;
        Json::Value event;
        // A stored text that is not JSON is left out; its session is still removed with the rest.
        if (!reader.parse(text, event, false) || !event.isObject())
            continue;
        events.append(event);
        m_sessionIds.insert(event.get("sessionID", "").asString());
    }
    usageDocument()["Events"] = events;
}

std::string ATConfig::documentText() const { return Json::StyledWriter().write(usageDocument()); }

void ATConfig::WriteJsonFile(ATApp* app, bool removeSessions)
{
    ImportSysInfo(&app->GetSysInfo(), app->GetClientID());
    ImportEvents(app);
    std::string name = app->GetClientID() + "_" + usageDocument()["SysInfo"]["ts"].asString() + ".json";
    const std::string path = m_folder.empty() ? name : m_folder + "/" + name;
    const std::string temporary = path + ".tmp";
    if (!writeWhole(temporary, documentText()) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)std::remove(temporary.c_str());  // the events stay in the store for the next file
        handOver(app, false);
        return;
    }
    m_lastFilePath = path;
    handOver(app, removeSessions);
}

void ATConfig::handOver(ATApp* app, bool remove)
{
    Persister& store = app->GetPersister();
    SessionClaims& claims = app->GetSessionClaims();
    for (const std::string& session : m_carried) {
        const bool removed = remove && store.removeSession(session);
        // A claim goes with its session's events only: events left behind stay claimable.
        if (session != app->GetSessionID())
            claims.release(session, removed);
    }
    m_carried.clear();
    if (remove)
        claims.sweep(store.getSessions());
}
