// Hands a tracker's stored events on: as one JSON event file in the usage-event folder (which
// the companion program collects), or as an HTTP PUT of the same document. The document has
// "SysInfo" (machine and application) and "Events": the events of the tracker's own session and
// of the sessions no running program has (programs that ended without handing theirs on), never
// those of another program still running on the same store. The sessions it carried are removed
// from the store only once they were written or delivered.
#pragma once

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

class ATApp;
class ATSysInfo;

class ATConfig {
public:
    ATConfig(std::string url, std::string folder, std::string appName, std::string appVersion,
             std::string appBuild);

    // Writes "<folder>/<client id>_<time stamp>.json" (first as ".tmp", then renamed) and,
    // when asked, removes the written sessions from the tracker's store.
    void WriteJsonFile(ATApp* app, bool removeSessions);
    void ImportSysInfo(ATSysInfo* info, std::string clientId);
    void ImportEvents(ATApp* app);

    // HTTP upload to the URL given at construction.
    bool PostString(std::istringstream& body);
    bool WriteJsonHttp(ATApp* app, bool removeSessions);
    bool WriteJsonEventStringsHttp(std::vector<std::string> events, std::string clientId);
    bool WriteJsonFileHttp(std::string path);

    void setSslVerifyPeer(bool on) { m_sslVerifyPeer = on; }
    void setSslVerifyHost(int64_t level) { m_sslVerifyHost = level; }
    void setCurlTimeout(int64_t seconds) { m_curlTimeout = seconds; }
    void setSslCaPath(std::string path) { m_sslCaPath = std::move(path); }
    void setCurlSilent(bool on) { m_curlSilent = on; }

    // The path of the last event file written, empty when none was.
    const std::string& lastFilePath() const { return m_lastFilePath; }

private:
    std::string documentText() const;
    // Done with the sessions the document carried: with `remove` (it was written or delivered and
    // the caller asked for it) their events go from the store; the claims on ended programs'
    // sessions are let go either way.
    void handOver(ATApp* app, bool remove);

    std::string m_url;
    std::string m_folder;
    std::string m_appName;
    std::string m_appVersion;
    std::string m_appBuild;
    std::set<std::string> m_sessionIds;
    // The sessions whose events the last document carried, by their store rows.
    std::vector<std::string> m_carried;
    bool m_sslVerifyPeer = true;
    int64_t m_sslVerifyHost = 2;
    int64_t m_curlTimeout = 0;
    std::string m_sslCaPath;
    bool m_curlSilent = false;
    std::string m_lastFilePath;
};

// libcurl write callback that keeps nothing.
size_t curlWriteFunc(char* data, size_t size, size_t nmemb, void* user);
