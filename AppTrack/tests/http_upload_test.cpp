// HTTP upload of the usage document against a one-request server on the loopback interface:
// delivered sessions leave the store only on a 2xx answer.
#include "ATApp.h"
#include "ATConfig.h"
#include "StoreFixture.h"
#include "TrackerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <future>
#include <thread>

namespace {

struct Request {
    std::string head;  // request line and headers
    std::string body;
};

// Answers one request with the given status; every socket operation times out after 10 s.
class OneShotServer {
public:
    explicit OneShotServer(int status) : m_status(status)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_request = std::async(std::launch::async, [this] { return serve(); });
    }
    ~OneShotServer()
    {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/events"; }
    Request request()
    {
        if (!m_request.valid() || m_request.wait_for(std::chrono::seconds(15)) != std::future_status::ready)
            return {};
        return m_request.get();
    }

private:
    Request serve()
    {
        Request r;
        timeval timeout{10, 0};
        setsockopt(m_listener, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const int fd = accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return r;
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string data;
        char buffer[4096];
        size_t end;
        while ((end = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
        if (end != std::string::npos) {
            r.head = data.substr(0, end);
            r.body = data.substr(end + 4);
            if (r.head.find("Expect: 100-continue") != std::string::npos)
                send(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25, MSG_NOSIGNAL);
            const auto at = r.head.find("Content-Length: ");
            const size_t length = at == std::string::npos ? 0 : std::stoul(r.head.substr(at + 16));
            while (r.body.size() < length) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                r.body.append(buffer, n);
            }
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(m_status) + " Status\r\nContent-Length: 2\r\n"
                                   "Connection: close\r\n\r\nok";
        send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(fd);
        return r;
    }

    int m_status;
    int m_listener = -1;
    int m_port = 0;
    std::future<Request> m_request;
};

ATConfig uploader(const std::string& url)
{
    ATConfig cfg(url, "", "Lumivant Omnis", "9.0.2", "alpha");
    cfg.setCurlTimeout(10);
    cfg.setCurlSilent(true);
    return cfg;
}

Json::Value parse(const std::string& text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

}  // namespace

TEST(HttpUpload, ASuccessfulAnswerRemovesTheSentSessions)
{
    TempFolder dir;
    ATApp app(dir.file("metrics.db"));
    app.Start();
    app.Stop();
    OneShotServer server(200);
    ATConfig cfg = uploader(server.url());
    EXPECT_TRUE(cfg.WriteJsonHttp(&app, true));
    const Request r = server.request();
    EXPECT_EQ(r.head.rfind("PUT /events HTTP/1.1\r\n", 0), 0u) << r.head;
    EXPECT_NE(r.head.find("Content-Type: application/json"), std::string::npos);
    const Json::Value doc = parse(r.body);
    EXPECT_EQ(doc["Events"].size(), 2u);
    EXPECT_EQ(doc["SysInfo"]["ClientID"].asString(), app.GetClientID());
    EXPECT_EQ(app.GetPersister().countEvents(), 0);
}

TEST(HttpUpload, AnErrorAnswerKeepsTheSessions)
{
    for (int status : {500, 404}) {
        TempFolder dir;
        ATApp app(dir.file("metrics.db"));
        app.Start();
        OneShotServer server(status);
        ATConfig cfg = uploader(server.url());
        EXPECT_FALSE(cfg.WriteJsonHttp(&app, true)) << status;
        server.request();
        EXPECT_EQ(app.GetPersister().countEvents(), 1) << status;
    }
}

TEST(HttpUpload, AClosedPortFails)
{
    int port;
    {
        OneShotServer probe(200);  // takes a free port, then gives it back
        port = std::stoi(probe.url().substr(17));
    }
    TempFolder dir;
    ATApp app(dir.file("metrics.db"));
    app.Start();
    ATConfig cfg = uploader("http://127.0.0.1:" + std::to_string(port) + "/events");
    EXPECT_FALSE(cfg.WriteJsonHttp(&app, true));
    EXPECT_EQ(app.GetPersister().countEvents(), 1);
    ATConfig noUrl = uploader("");
    std::istringstream body("{}");
    EXPECT_FALSE(noUrl.PostString(body));
}

TEST(HttpUpload, EventTextsAndFiles)
{
    {
        OneShotServer server(201);
        ATConfig cfg = uploader(server.url());
        EXPECT_TRUE(cfg.WriteJsonEventStringsHttp({"{\"name\":\"a\"}", "{\"name\":\"b\"}"}, "client"));
        const Json::Value doc = parse(server.request().body);
        ASSERT_EQ(doc["Events"].size(), 2u);
        EXPECT_EQ(doc["Events"][1]["name"].asString(), "b");
        EXPECT_EQ(doc["SysInfo"]["ClientID"].asString(), "client");
    }
    {
        // An event's comments stay behind too.
        OneShotServer server(201);
        ATConfig cfg = uploader(server.url());
        EXPECT_TRUE(cfg.WriteJsonEventStringsHttp({"{\"name\":\"c\" /* a remark */}"}, "client"));
        const std::string body = server.request().body;
        EXPECT_EQ(parse(body)["Events"][0]["name"].asString(), "c");
        EXPECT_EQ(body.find("a remark"), std::string::npos) << body;
    }
    TempFolder dir;
    const std::string path = dir.file("events.json");
    std::ofstream(path) << "{\"Events\":null,\"SysInfo\":{\"ClientID\":\"x\"}}";
    {
        OneShotServer server(200);
        ATConfig cfg = uploader(server.url());
        EXPECT_TRUE(cfg.WriteJsonFileHttp(path));
        EXPECT_EQ(parse(server.request().body)["SysInfo"]["ClientID"].asString(), "x");
    }
    // Comments in the file (JSON readers take them, the server's need not) are not sent.
    std::ofstream(dir.file("noted.json")) << "// kept here\n{\"Events\":null, /* a note */ \"SysInfo\":{\"ClientID\":\"y\"}}\n";
    {
        OneShotServer server(200);
        ATConfig cfg = uploader(server.url());
        EXPECT_TRUE(cfg.WriteJsonFileHttp(dir.file("noted.json")));
        const std::string body = server.request().body;
        EXPECT_EQ(parse(body)["SysInfo"]["ClientID"].asString(), "y");
        EXPECT_EQ(body.find("kept here"), std::string::npos) << body;
        EXPECT_EQ(body.find("a note"), std::string::npos) << body;
    }
    ATConfig cfg = uploader("http://127.0.0.1:9/unused");
    EXPECT_FALSE(cfg.WriteJsonFileHttp(dir.file("missing.json")));
    std::ofstream(dir.file("broken.json")) << "{not json";
    EXPECT_FALSE(cfg.WriteJsonFileHttp(dir.file("broken.json")));
}

namespace {

// Runs `argv` and waits for it; its exit status, -1 when it could not run.
int runProgram(std::vector<std::string> argv)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(&a[0]);
        args.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A self-signed certificate for 127.0.0.1 ("<stem>.pem", its key "<stem>.key").
bool makeCertificate(const std::string& stem)
{
    return runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", stem + ".key", "-out",
                       stem + ".pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"}) == 0;
}

// An HTTPS server on the loopback interface with the certificate `stem`, answering one PUT with 200.
class TlsServer {
public:
    TlsServer(const TempFolder& dir, const std::string& stem)
    {
        const std::string script = dir.file("serve.py"), portFile = dir.file("port");
        std::ofstream(script) << "import http.server, ssl, sys\n"
                                 "class H(http.server.BaseHTTPRequestHandler):\n"
                                 "    def do_PUT(self):\n"
                                 "        self.rfile.read(int(self.headers.get('Content-Length', 0)))\n"
                                 "        self.send_response(200)\n"
                                 "        self.send_header('Content-Length', '2')\n"
                                 "        self.end_headers()\n"
                                 "        self.wfile.write(b'ok')\n"
                                 "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                                 "s.timeout = 30\n"
                                 "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                                 "c.load_cert_chain(sys.argv[1] + '.pem', sys.argv[1] + '.key')\n"
                                 "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
                                 "open(sys.argv[2] + '.part', 'w').write(str(s.server_address[1]))\n"
                                 "import os; os.rename(sys.argv[2] + '.part', sys.argv[2])\n"
                                 "s.handle_request()\n";
        m_child = ::fork();
        if (m_child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("python3", "python3", script.c_str(), stem.c_str(), portFile.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Its port, once it listens; nothing when it ended first.
        int status = 0;
        while (m_child > 0) {
            std::ifstream in(portFile);
            if (in >> m_port)
                break;
            if (::waitpid(m_child, &status, WNOHANG) == m_child) {
                m_child = -1;
                break;
            }
            ::usleep(1000);
        }
    }
    ~TlsServer()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGTERM);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    bool listening() const { return m_port > 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/events"; }

private:
    pid_t m_child = -1;
    int m_port = 0;
};

}  // namespace

// The CA file set for the upload is the one its peer is checked against: the server's own
// certificate makes the upload go through with the peer and host checked, another one's does not.
TEST(HttpUpload, TheConfiguredCaFileIsTheOneThePeerIsCheckedAgainst)
{
    TempFolder dir;
    if (runProgram({"python3", "-c", "import ssl"}) != 0 || !makeCertificate(dir.file("server")) ||
        !makeCertificate(dir.file("stranger")))
        GTEST_SKIP() << "no python3 with ssl, or no openssl, to stand in for a server";
    for (const char* ca : {"server", "stranger"}) {
        SCOPED_TRACE(ca);
        TlsServer server(dir, dir.file("server"));
        ASSERT_TRUE(server.listening());
        ATConfig cfg = uploader(server.url());
        cfg.setSslVerifyPeer(true);
        cfg.setSslVerifyHost(2);
        cfg.setSslCaPath(dir.file(ca) + ".pem");
        std::istringstream body("{\"Events\": []}");
        EXPECT_EQ(cfg.PostString(body), std::string(ca) == "server");
        std::remove(dir.file("port").c_str());
    }
}
