// The update check and the help loader against a loopback server: answers, failures, modes, one
// request at a time, hand-followed redirects and their bounds, the query, online or local help.
#include "UI/Dialogs/CheckForUpdate.h"
#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "UI/Dialogs/GetHelp.h"
#include "Globals/Globals.h"
#include "LoopbackHttpServer.h"
#include "Utilities/Product.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QDesktopServices>
#include <QNetworkProxy>
#include <QTextBrowser>
#include <QUrlQuery>

namespace {

// Drives the two long-lived services, CheckForUpdate and GetHelp, against a local server whose
// address the tests write into the settings. Check() only starts a request; its answer arrives
// while waitFor runs the event loop, and running() tells when it is over. Both services keep their
// state and their dialog between calls, so the update tests wait for the check to finish and drop
// the dialog before the next test starts. The help tests also register a recorder with
// QDesktopServices, which collects the URLs that would otherwise go to a browser.
CheckForUpdate& service()
{
    return CheckForUpdate::instance();
}

// Gives an empty string both for no dialog and for an empty one, so tests that care about the
// difference ask for dialog() as well.
QString shownText()
{
    CheckForUpdatesDialog* dialog = service().dialog();
    return dialog ? dialog->m_textBrowser->toPlainText() : QString();
}

struct UpdateCheckTest : ::testing::Test {
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        // The loopback server is reached directly, whatever proxy the environment names.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        // The messages the tests compare with are those of Language(0).
        CurrentLanguage::set(Language(0), true);
    }
    void TearDown() override
    {
        // A check still under way could deliver its answer into the next test, so it has to end
        // before the dialog is dropped. The quiet test depends on this: it expects to start
        // without a dialog.
        waitFor([] { return !service().running(); });
        service().ClosedDialog();
    }
    // The authority is host and port together. The setting outlives the test, so each test that
    // sends a check names its own host first.
    void useHost(const QString& authority) { globals->settings.setValue(CheckForUpdate::hostKey(), authority); }
    // Waits out the whole check, redirects included. The assertion leaves only this helper, so
    // after a timeout the calling test runs on and fails in its own checks.
    void check(bool interactive)
    {
        service().Check(interactive);
        ASSERT_TRUE(waitFor([] { return !service().running(); }));
    }
};

TEST_F(UpdateCheckTest, AnswersOfTheServiceAreShownInTheDialog)
{
    struct Case {
        int status;
        QByteArray body;
        QString shown;
    };
    // An empty body with status 200 means there is nothing newer, and a body is shown as rich text
    // without its tags. With status 500 the body is ignored in favour of the failure message.
    const Case cases[] = {
        {200, "", "You have the latest version"},
        {200, "<p>Version <b>4</b> is out</p>", "Version 4 is out"},
        {500, "<p>broken</p>", "Unable to connect to the server. Please try again later."},
        // A NUL ends the answer.
        {200, QByteArray("<p>short</p>\0tail", 17), "short"},
    };
    for (const Case& c : cases) {
        // Each case has its own server, so its request count starts from zero and the host must be
        // set again.
        LoopbackHttpServer server([&](const QUrl&) { return HttpAnswer{c.status, c.body, {}}; });
        useHost(server.authority());
        check(true);
        EXPECT_EQ(shownText(), c.shown) << c.body.constData();
        ASSERT_TRUE(service().dialog());
        EXPECT_TRUE(service().dialog()->isVisible());
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().value(0).path(), QStringLiteral("/redirect"));
    }
}

TEST_F(UpdateCheckTest, AClosedPortOrNoHostIsAFailedConnection)
{
    // Two ways to fail: a port where nobody listens, and an empty host, for which there is nothing
    // to connect to. The user sees the same message for both.
    for (const QString& host : {QStringLiteral("127.0.0.1:%1").arg(closedPort()), QString()}) {
        useHost(host);
        check(true);
        EXPECT_EQ(shownText(), QStringLiteral("Unable to connect to the server. Please try again later.")) << host.toStdString();
    }
}

TEST_F(UpdateCheckTest, AnAnswerOfAMebibyteOrMoreIsNotTaken)
{
    // 1 << 20 is 1048576 bytes, exactly the limit, so the limit itself is already too much. The
    // status is 200, which leaves the size as the only reason for the failure.
    LoopbackHttpServer server([](const QUrl&) { return HttpAnswer{200, QByteArray(1 << 20, 'a'), {}}; });
    useHost(server.authority());
    check(true);
    EXPECT_EQ(shownText(), QStringLiteral("Unable to connect to the server. Please try again later."));
}

TEST_F(UpdateCheckTest, QuietModeShowsOnlyAnAnswerWithABody)
{
    QByteArray body;
    // The handler captures body by reference, so assigning to it below changes the server's next
    // answer.
    LoopbackHttpServer server([&](const QUrl&) { return HttpAnswer{200, body, {}}; });
    useHost(server.authority());
    // An empty answer means no news, and a quiet check must not open a window to say so.
    check(false);
    EXPECT_FALSE(service().dialog());

    body = "<p>Version 4</p>";
    check(false);
    ASSERT_TRUE(service().dialog());
    EXPECT_TRUE(service().dialog()->isVisible());
    EXPECT_EQ(shownText(), QStringLiteral("Version 4"));
    // Index 1 is the second check's request; isuser=0 marks it as not started by the user.
    EXPECT_EQ(QUrlQuery(server.requests().value(1)).queryItemValue("isuser"), QStringLiteral("0"));
}

TEST_F(UpdateCheckTest, AnInteractiveCallDuringAQuietCheckSendsNothingAndAnswersInteractively)
{
    LoopbackHttpServer server([](const QUrl&) { return HttpAnswer{200, "", {}}; });
    useHost(server.authority());
    service().Check(false);
    // No events run between the two calls, so the first request is still open. The second call
    // joins it and only switches the mode.
    service().Check(true);
    ASSERT_TRUE(service().dialog());
    EXPECT_EQ(shownText(), QStringLiteral("Connecting to the server. Please wait..."));
    ASSERT_TRUE(waitFor([] { return !service().running(); }));
    EXPECT_EQ(server.requests().size(), 1);
    // The quiet check alone would have hidden this empty answer. Its being shown proves that the
    // mode is looked at when the answer arrives.
    EXPECT_EQ(shownText(), QStringLiteral("You have the latest version"));
}

TEST_F(UpdateCheckTest, TheDialogClosedByItsWindowButtonIsShownAgain)
{
    LoopbackHttpServer server([](const QUrl&) { return HttpAnswer{200, "", {}}; });
    useHost(server.authority());
    check(true);
    CheckForUpdatesDialog* first = service().dialog();
    // Closing only hides the dialog. The service keeps the same object, so the pointer stays valid
    // and is compared below.
    first->close();
    check(true);
    EXPECT_EQ(service().dialog(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(UpdateCheckTest, RedirectsAreFollowedByHandWithinTheirBounds)
{
    // Declared before the table because the answers capture it by reference. It is filled once a
    // server has its port, before the first request is sent.
    QString base;
    struct Case {
        const char* name;
        std::function<HttpAnswer(const QUrl&)> answer;
        QStringList paths;  // path and query of each request after the first
        QString shown;
    };
    // Covers a relative target, a target equal to the page just fetched, an endless cycle and a
    // scheme that must not be followed.
    const Case cases[] = {
        {"query alone is relative to the service URL",
         [](const QUrl& u) { return u.query() == "x=1" ? HttpAnswer{200, "<p>at x</p>", {}} : HttpAnswer{302, "", "?x=1"}; },
         {"/redirect?x=1"}, "at x"},
        {"A to B to B stops at the second B",
         [&](const QUrl& u) {
             // The first request goes to /redirect and is sent to /b, which names itself again. A
             // page that redirects to itself is not fetched twice; its own body becomes the
             // answer, despite the status 302.
             return u.path() == "/b" ? HttpAnswer{302, "<p>at B</p>", (base + "/b").toLatin1()}
                                     : HttpAnswer{302, "", (base + "/b").toLatin1()};
         },
         {"/b"}, "at B"},
        {"A to B to A cycles and fails",
         [&](const QUrl& u) {
             // Never repeats the current address, so only the bound stops it: ten redirects are
             // followed, eleven requests in all with the first, and then the check fails without
             // showing the body.
             return HttpAnswer{302, "<p>loop</p>", (base + (u.path() == "/b" ? "/a" : "/b")).toLatin1()};
         },
         {"/b", "/a", "/b", "/a", "/b", "/a", "/b", "/a", "/b", "/a"},
         "Unable to connect to the server. Please try again later."},
        {"a file target fails", [](const QUrl&) { return HttpAnswer{302, "<p>here</p>", "file:///etc/passwd"}; }, {},
         "Unable to connect to the server. Please try again later."},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server(c.answer);
        base = server.base();
        useHost(server.authority());
        check(true);
        QStringList paths;
        // Starts at 1, as request 0 is the check itself. For the file target the list must stay
        // empty.
        for (int i = 1; i < server.requests().size(); ++i)
            paths << server.requests()[i].toString(QUrl::FullyEncoded);
        EXPECT_EQ(paths, c.paths) << c.name;
        EXPECT_EQ(shownText(), c.shown) << c.name;
    }
}

TEST_F(UpdateCheckTest, TheQueryCarriesModeLanguageAndSettings)
{
    globals->settings.setValue(CheckForUpdate::licenseIdKey(), QStringLiteral("123456789"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.2"));
    // One language appears in two forms in the query: Language(2) gives lang=JP and language=2,
    // Language(1) gives DE and 1.
    CurrentLanguage::set(Language(2), true);
    const QUrl url = CheckForUpdate::queryUrl(true);
    EXPECT_EQ(url.query(QUrl::FullyDecoded),
              QStringLiteral("_redirect=command&function=updates&app=Kestravon&lang=JP&licenseid=123456789&passprms=true"
                             "&productversion=3.1.2&language=2&isuser=1&OS=mac"));
    EXPECT_EQ(QUrlQuery(CheckForUpdate::queryUrl(false)).queryItemValue("isuser"), QStringLiteral("0"));
    CurrentLanguage::set(Language(1), true);
    EXPECT_EQ(QUrlQuery(CheckForUpdate::queryUrl(false)).queryItemValue("lang"), QStringLiteral("DE"));
    EXPECT_EQ(QUrlQuery(CheckForUpdate::queryUrl(false)).queryItemValue("language"), QStringLiteral("1"));
    // Removed so that the licence number does not go into the queries of later tests.
    globals->settings.remove(CheckForUpdate::licenseIdKey());
}

// ---- help ----

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name as a string, so it has to stay a slot, and renaming
    // it means changing the setUrlHandler calls.
    void open(const QUrl& url) { opened.append(url); }
};

struct HelpTest : UpdateCheckTest {
    UrlRecorder recorder;
    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        // All three schemes are caught: http and https for the online help, file for the installed
        // one. No real browser is started by a test.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
        globals->systemHome = BString(sandboxPath("system").toUtf8().constData());
    }
    void TearDown() override
    {
        // The recorder is a member and goes with the fixture, so the handlers are taken out first.
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
};

TEST_F(HelpTest, AReachableSiteOpensTheOnlineLinkInTheLanguage)
{
    // Any answer proves the site reachable, even a redirect. The target is not followed, which the
    // single request for / confirms.
    LoopbackHttpServer site([](const QUrl&) { return HttpAnswer{302, "", "http://elsewhere.invalid/"}; });
    globals->settings.setValue(GetHelp::siteHostKey(), site.authority());
    // The host that is probed and the host in the opened link are separate settings. help.test is
    // never contacted, since the link ends in the recorder.
    globals->settings.setValue(GetHelp::linkHostKey(), QStringLiteral("help.test"));
    CurrentLanguage::set(Language(1), true);
    GetHelp::instance().Check(QStringLiteral("detail_tools.html#lenscor"));
    ASSERT_TRUE(GetHelp::instance().dialog());
    // A second call during the probe only brings the window forward.
    GetHelp::instance().Check(QString());
    ASSERT_TRUE(waitFor([&] { return !recorder.opened.isEmpty(); }));
    EXPECT_EQ(site.requests().size(), 1);
    EXPECT_EQ(site.requests().value(0).path(), QStringLiteral("/"));
    EXPECT_EQ(recorder.opened.value(0).toString(),
              QStringLiteral("http://help.test/link?PROD=195&type=help&LANG=de&srnm=ID_QUICK_START&ext1=Kestravon"));
    // The topic is remembered, but the online link does not carry it.
    EXPECT_EQ(GetHelp::instance().topic(), QStringLiteral("detail_tools.html#lenscor"));
    EXPECT_FALSE(GetHelp::instance().dialog());

    CurrentLanguage::set(Language(2), true);
    // Japanese is jp in the online link but ja in the folder name of the installed help.
    EXPECT_EQ(QUrlQuery(GetHelp::onlineUrl()).queryItemValue("LANG"), QStringLiteral("jp"));
    EXPECT_TRUE(GetHelp::localUrl().toLocalFile().endsWith("/system/webhelp/ja/index.html"));
}

TEST_F(HelpTest, AnUnreachableSiteOpensTheInstalledHelp)
{
    globals->settings.setValue(GetHelp::siteHostKey(), QStringLiteral("127.0.0.1:%1").arg(closedPort()));
    CurrentLanguage::set(Language(1), true);
    GetHelp::instance().Check(QString());
    ASSERT_TRUE(waitFor([&] { return !recorder.opened.isEmpty(); }));
    // No help page is written in this test, so the address is handed on without asking whether the
    // file exists.
    EXPECT_EQ(recorder.opened.value(0), QUrl::fromLocalFile(sandboxPath("system/webhelp/de/index.html")));
    EXPECT_FALSE(GetHelp::instance().dialog());
}

TEST_F(HelpTest, TheWaitingWindowGoesAlsoWhenNoBrowserOpens)
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The recorder has no slot of this name, so the call fails and nothing is recorded. That is
    // why the test waits on running() and not on the recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "missing");
    globals->settings.setValue(GetHelp::siteHostKey(), QString());
    GetHelp::instance().Check(QString());
    ASSERT_TRUE(waitFor([] { return !GetHelp::instance().running(); }));
    EXPECT_FALSE(GetHelp::instance().dialog());
}

TEST_F(HelpTest, TheWaitingWindowStandsDuringTheProbeAndComesBackWhenClosed)
{
    LoopbackHttpServer site([](const QUrl&) { return HttpAnswer{200, "", {}}; });
    globals->settings.setValue(GetHelp::siteHostKey(), site.authority());
    GetHelp::instance().Check(QString());
    // The probe is answered only once events run: the window stands before that.
    CheckForUpdatesDialog* waiting = GetHelp::instance().dialog();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_EQ(waiting->m_textBrowser->toPlainText(), QStringLiteral("Loading help, please wait."));
    EXPECT_EQ(waiting->windowTitle(), globals->dialogTitle());

    // Closed by the user during the probe, it stays and a second call shows it again.
    waiting->close();
    ASSERT_EQ(GetHelp::instance().dialog(), waiting);
    EXPECT_FALSE(waiting->isVisible());
    GetHelp::instance().Check(QString());
    EXPECT_EQ(GetHelp::instance().dialog(), waiting);
    EXPECT_TRUE(waiting->isVisible());

    ASSERT_TRUE(waitFor([&] { return !recorder.opened.isEmpty(); }));
    // The second call showed the window again without sending another probe.
    EXPECT_EQ(site.requests().size(), 1);
    EXPECT_FALSE(GetHelp::instance().dialog());
}

} // namespace

LMV_XDG_SANDBOX_MAIN

#include "update_check_test.moc"
