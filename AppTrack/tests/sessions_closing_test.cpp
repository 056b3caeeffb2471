// Programs sharing one store, closing in every order: each program's event file carries its own
// session and the sessions of programs that are no longer running, never a running program's,
// and every event stored, also while another program closes, reaches exactly one file.
// Each program is a process of its own, driven step by step over pipes; the closing program is
// held inside its close (its file written, the written sessions not yet removed) until the others
// have done what the step asks. Nothing waits on the clock.
#include "ATApp.h"
#include "ATConfig.h"
#include "StoreFixture.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Called inside a close, once its event file is in place and before it removes what it wrote.
std::function<void()> s_insideClose;

}  // namespace

// The event file's last step, as the store's writer makes it: its rename. Defined here, the
// writer linked into this test calls it, and the test's step runs right after the file is in place.
extern "C" int rename(const char* from, const char* to)
{
    const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (result == 0 && s_insideClose)
        s_insideClose();
    return result;
}

namespace {

void send(int fd, char c) { ASSERT_EQ(::write(fd, &c, 1), 1); }

// One byte from a program; '\0' when it ended instead.
char receive(int fd)
{
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
}

std::string receiveLine(int fd)
{
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

ATConfig configIn(const std::string& folder) { return ATConfig("", folder, "Lumivant Omnis LR", "9.0.2", "alpha"); }

// A program with a tracker on the store: 'e' stores one event (its text "<name>#<n>") and
// answers 'k'; 'c' closes it as the export session does (stop, event file, removal), answering
// 'w' from inside the close and going on at the next byte, then the file's path on a line; 'x'
// (for a program that will be killed) closes it whole and then waits to be killed.
struct Program {
    std::string name;
    pid_t pid = -1;
    int commands = -1, answers = -1;
    bool open = true;

    void start(const std::string& db, const std::string& folder)
    {
        int down[2], up[2];
        ASSERT_EQ(::pipe(down), 0);
        ASSERT_EQ(::pipe(up), 0);
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only its own pipes: another program's would keep that one from seeing the test end.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != down[0] && fd != up[1])
                    ::close(fd);
            run(db, folder, down[0], up[1]);
        }
        ::close(down[0]);
        ::close(up[1]);
        commands = down[1];
        answers = up[0];
        ASSERT_EQ(receive(answers), 'r') << name << " did not start";
    }

    [[noreturn]] void run(const std::string& db, const std::string& folder, int in, int out)
    {
        std::filesystem::create_directories(folder);
        {
            ATApp app(db);
            app.Start();
            ATConfig config = configIn(folder);
            auto say = [out](char c) { return ::write(out, &c, 1) == 1; };
            say('r');
            int n = 0;
            char c;
            while (::read(in, &c, 1) == 1) {
                if (c == 'e') {
                    app.EventTrackTxt("export", "image_saved", name + "#" + std::to_string(n++));
                    say('k');
                } else if (c == 'c' || c == 'x') {
                    if (c == 'c')
                        s_insideClose = [&] {
                            say('w');
                            char go;
                            if (::read(in, &go, 1) != 1)
                                _exit(3);
                        };
                    app.Stop();
                    config.WriteJsonFile(&app, true);
                    s_insideClose = nullptr;
                    const std::string line = config.lastFilePath() + "\n";
                    if (::write(out, line.data(), line.size()) != ssize_t(line.size()))
                        _exit(4);
                    if (c == 'x')
                        for (;;)
                            ::pause();
                    break;
                }
            }
        }
        _exit(0);
    }

    void store()
    {
        send(commands, 'e');
        ASSERT_EQ(receive(answers), 'k') << name << " did not store its event";
    }
    // Kills it where it stands, as a crash ends a program.
    void kill()
    {
        ::kill(pid, SIGKILL);
        reap();
        open = false;
    }
    void end()
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ended with " << status;
        reap();
    }
    void reap()
    {
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
        ::close(commands);
        ::close(answers);
        commands = answers = -1;
    }
    // A test that stopped early leaves no program behind.
    ~Program()
    {
        if (pid > 0)
            ::kill(pid, SIGKILL);
        if (commands >= 0)
            reap();
    }
};

Json::Value readJson(const std::string& path)
{
    std::ifstream in(path);
    Json::Value v;
    Json::Reader().parse(in, v);
    return v;
}

// Stores one JSON event as a build that made no claims left it.
void storeUnclaimed(const std::string& db, const std::string& session, const std::string& text)
{
    Json::Value event(Json::objectValue);
    event["EventType"] = 3;
    event["category"] = "export";
    event["name"] = "image_saved";
    event["sessionID"] = session;
    event["text"] = text;
    event["ts"] = "1000";
    Persister store(db);
    ASSERT_EQ(store.storeEvent(Json::writeString(Json::StreamWriterBuilder(), event), session), SQLITE_DONE);
}

// What the programs' files hold: each file's events, by session and text.
struct Written {
    std::string file, owner;  // the program that wrote it
    std::vector<std::pair<std::string, std::string>> events;
};

// One round: `count` programs on a new store, beside the sessions of programs that are no longer
// running (one whose tracker ended without writing, one killed while it ran, one killed after its
// close, one of an earlier build that made no claims). The programs close in `order`, one after
// another or (`nested`) each inside the close of the one before. In every close every program
// not closing stores an event; after every close too.
void closeInOrder(const std::vector<int>& order, bool nested)
{
    const std::string orderText = std::accumulate(order.begin(), order.end(), std::string(),
                                                  [](std::string s, int i) { return s + std::to_string(i); });
    SCOPED_TRACE((nested ? "nested, order " : "one after another, order ") + orderText);
    TempFolder dir;
    const std::string db = dir.file("metrics.db");
    std::multiset<std::string> stored;  // every text stored
    std::vector<Written> files;
    // Killed after its close: its claim is left, of a session with no event left.
    Program closedThenKilled{"closedthenkilled"};
    closedThenKilled.start(db, dir.file("out-closedthenkilled"));
    closedThenKilled.store();
    send(closedThenKilled.commands, 'x');
    files.push_back({receiveLine(closedThenKilled.answers), closedThenKilled.name, {}});
    closedThenKilled.kill();
    stored.insert("closedthenkilled#0");
    // The sessions whose programs no longer run.
    std::set<std::string> endedSessions;
    {
        ATApp ended(db);
        ended.EventTrackTxt("export", "image_saved", "ended#0");
        endedSessions.insert(ended.GetSessionID());
    }
    stored.insert("ended#0");
    // Its id, as any stored text, names no file: not its claim's either.
    storeUnclaimed(db, "../earlier build/session", "unclaimed#0");
    endedSessions.insert("../earlier build/session");
    stored.insert("unclaimed#0");
    Program killed{"killed"};
    killed.start(db, dir.file("out-killed"));
    killed.store();
    killed.kill();
    stored.insert("killed#0");

    std::vector<Program> programs(order.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        programs[i].name = "p" + std::to_string(i);
        programs[i].start(db, dir.file("out-" + programs[i].name));
        programs[i].store();
    }
    std::map<std::string, int> storedBy;  // by program name
    for (const Program& p : programs)
        storedBy[p.name] = 1;
    auto othersStore = [&] {
        for (Program& p : programs)
            if (p.open) {
                p.store();
                ++storedBy[p.name];
            }
    };
    std::function<void(size_t)> close = [&](size_t at) {
        Program& p = programs[order[at]];
        p.open = false;
        send(p.commands, 'c');
        ASSERT_EQ(receive(p.answers), 'w') << p.name << " did not close";
        othersStore();
        if (nested && at + 1 < order.size())
            close(at + 1);
        send(p.commands, 'g');
        files.push_back({receiveLine(p.answers), p.name, {}});
        p.end();
        othersStore();
        if (!nested && at + 1 < order.size())
            close(at + 1);
    };
    close(0);
    for (const Program& p : programs)
        for (int n = 0; n < storedBy[p.name]; ++n)
            stored.insert(p.name + "#" + std::to_string(n));

    // Every program's session, known by its texts wherever they went; then each file's sessions:
    // its program's own and those of programs no longer running only.
    std::map<std::string, std::string> sessionOf;  // program name -> its session
    std::vector<Json::Value> contents;
    for (const Written& w : files) {
        ASSERT_FALSE(w.file.empty()) << w.owner << " wrote no file";
        contents.push_back(readJson(w.file)["Events"]);
        for (const Json::Value& e : contents.back()) {
            const std::string text = e.get("text", "").asString();
            if (text.find('#') != std::string::npos)
                sessionOf[text.substr(0, text.find('#'))] = e["sessionID"].asString();
        }
    }
    endedSessions.insert(sessionOf["killed"]);
    std::multiset<std::string> written;
    std::map<std::string, int> eventsOfSession;
    for (size_t i = 0; i < files.size(); ++i)
        for (const Json::Value& e : contents[i]) {
            const std::string session = e["sessionID"].asString(), text = e.get("text", "").asString();
            ++eventsOfSession[session];
            if (!text.empty())
                written.insert(text);
            EXPECT_TRUE(session == sessionOf[files[i].owner] || endedSessions.count(session))
                << files[i].owner << "'s file carries " << (text.empty() ? e["name"].asString() : text)
                << " of a program still running";
        }
    EXPECT_EQ(std::vector<std::string>(written.begin(), written.end()),
              std::vector<std::string>(stored.begin(), stored.end()))
        << "every event stored reaches exactly one file";
    // Each running program's start and stop besides its texts, in its own file alone.
    for (const Program& p : programs)
        EXPECT_EQ(eventsOfSession[sessionOf[p.name]], storedBy[p.name] + 2) << p.name;
    EXPECT_EQ(eventsOfSession[sessionOf["closedthenkilled"]], 3);
    EXPECT_EQ(eventsOfSession[sessionOf["killed"]], 2);
    Persister store(db);
    EXPECT_EQ(store.countEvents(), 0) << "events left in the store";
    // No claim is left of any program, ended or killed.
    if (std::filesystem::exists(db + "-sessions")) {
        EXPECT_TRUE(std::filesystem::is_empty(db + "-sessions"));
    }
}

}  // namespace

TEST(SessionsClosing, TwoAndThreeProgramsInEveryOrderCarryOnlyTheirOwnAndEndedSessions)
{
    for (int count : {2, 3}) {
        std::vector<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        do {
            for (bool nested : {false, true})
                closeInOrder(order, nested);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}
