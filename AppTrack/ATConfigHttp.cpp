// The HTTP side of ATConfig: the usage document sent with a PUT through curlpp. A transfer
// counts as delivered only when the server answers with a 2xx status.
#include "ATApp.h"
#include "ATConfig.h"

#include <curlpp/Easy.hpp>
#include <curlpp/Exception.hpp>
#include <curlpp/Infos.hpp>
#include <curlpp/Options.hpp>
#include <curlpp/cURLpp.hpp>
#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <list>

// No header declares this, so the signature has to match the definition. ImportSysInfo and
// ImportEvents fill the document that documentText() then turns into the body.
Json::Value& usageDocument();  // ATConfig.cpp

// Returning the full byte count tells libcurl that everything was taken; a smaller number would
// abort the transfer.
size_t curlWriteFunc(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

bool ATConfig::PostString(std::istringstream& body)
{
    const std::string text = body.str();
    std::istringstream stream(text);
    const size_t length = text.size();
    try {
        // Declared before the request so that it is destroyed after it: the handle goes before
        // libcurl's global state.
        curlpp::Cleanup cleanup;
        curlpp::Easy request;
        char contentLength[64];
        // Needs at most 16 characters, 20 digits and the closing zero: 37 of the 64 bytes.
        std::snprintf(contentLength, sizeof contentLength, "Content-Length: %zu", length);
        std::list<std::string> headers{"Content-Type: application/json", contentLength};

        request.setOpt(new curlpp::options::Verbose(true));
        request.setOpt(new curlpp::options::ReadStream(&stream));
        request.setOpt(new curlpp::options::InfileSize(static_cast<long>(length)));
        request.setOpt(new curlpp::options::Upload(true));
        request.setOpt(new curlpp::options::HttpHeader(headers));
        request.setOpt(new curlpp::options::Url(m_url));
        request.setOpt(new curlpp::options::SslVerifyPeer(m_sslVerifyPeer));
        request.setOpt(new curlpp::options::SslVerifyHost(static_cast<long>(m_sslVerifyHost)));
        // Without this, libcurl prints the answer's body to standard output. Verbose(false) has to
        // come after the true set above to win.
        if (m_curlSilent) {
            request.setOpt(new curlpp::options::WriteFunction(
                [](char* data, size_t size, size_t nmemb) { return curlWriteFunc(data, size, nmemb, nullptr); }));
            request.setOpt(new curlpp::options::Verbose(false));
        }
        // Zero leaves libcurl's default, which puts no limit on the whole transfer.
        if (m_curlTimeout > 0)
            request.setOpt(new curlpp::options::Timeout(static_cast<long>(m_curlTimeout)));
        if (!m_sslCaPath.empty())
            request.setOpt(new curlpp::options::CaInfo(m_sslCaPath));
        request.perform();
        // An error answer means the events did not arrive: the caller must keep them.
        const long status = curlpp::infos::ResponseCode::get(request);
        // perform() does not throw for an HTTP error status here, and redirects are not followed:
        // 204 gives true, 302 and 404 give false.
        return status >= 200 && status < 300;
    } catch (const std::logic_error& e) {
        std::cout << e.what() << std::endl;
    } catch (const std::runtime_error& e) {
        std::cout << e.what() << std::endl;
    }
    return false;
}

bool ATConfig::WriteJsonHttp(ATApp* app, bool removeSessions)
{
    ImportSysInfo(&app->GetSysInfo(), app->GetClientID());
    ImportEvents(app);
    std::istringstream body(documentText());
    const bool sent = PostString(body);
    // Runs after a failed transfer too, because the claims taken by ImportEvents still have to be
    // let go.
    handOver(app, sent && removeSessions);
    return sent;
}

bool ATConfig::WriteJsonEventStringsHttp(std::vector<std::string> events, std::string clientId)
{
    ATSysInfo info;
    ImportSysInfo(&info, clientId);
    // Stays null when events is empty, as ImportEvents leaves it for an empty store.
    Json::Value array;
    Json::Reader reader;
    for (const std::string& text : events) {
        Json::Value event;
        reader.parse(text, event, false);
        array.append(event);
    }
    usageDocument()["Events"] = array;
    std::istringstream body(documentText());
    return PostString(body);
}

bool ATConfig::WriteJsonFileHttp(std::string path)
{
    std::ifstream in(path, std::ios::binary);
    Json::Value value;
    Json::Reader reader;
    // Nothing is sent for a file that cannot be read or is not JSON.
    if (!in || !reader.parse(in, value, false))
        return false;
    // Written anew from the parsed value, so the layout may differ from the file's.
    std::istringstream body(Json::StyledWriter().write(value));
    return PostString(body);
}
