/*
 * Runs the update check as one chain of requests: Check builds the query URL and sends it, and the
 * manager's finished signal brings each reply to a single slot, which either sends the next
 * redirect or ends the chain and shows the text. m_requested, m_redirects and m_running belong to
 * that chain, so a second one must not start beside it. An interactive check opens its window at
 * once and reports failures; a silent one opens a window only for a non-empty answer. The window
 * hands itself back through ClosedDialog.
 */
#include "UI/Dialogs/CheckForUpdate.h"

#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"
#include "Utilities/TextConversions.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {
QString setting(const char* key)
{
    return globals ? lmv::readText(globals->settings, QLatin1String(key)) : QString();
}

QWidget* parentWindow()
{
    return globals ? globals->dialogParent() : nullptr;
}
} // namespace

CheckForUpdate& CheckForUpdate::instance()
{
    // Held by pointer and not deleted here, so static teardown does not destroy a widget after the
    // application object has gone.
    static CheckForUpdate* service = new CheckForUpdate;
    return *service;
}

const char* CheckForUpdate::hostKey()
{
    return Utilities::redirectHostKey();
}

const char* CheckForUpdate::licenseIdKey()
{
    return "/Preferences/General/LicenseId";
}

CheckForUpdate::CheckForUpdate() : QWidget(nullptr), m_manager(new QNetworkAccessManager)
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &CheckForUpdate::CheckForUpdateFinished);
}

CheckForUpdate::~CheckForUpdate()
{
    delete m_manager;
}

QUrl CheckForUpdate::queryUrl(bool interactive)
{
    QUrl url = Utilities::standardRedirectUrl();
    // The host setting may carry a port; an empty one leaves a URL that reaches nobody.
    url.setAuthority(setting(hostKey()));
    const Language language = CurrentLanguage::get();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("_redirect"), QStringLiteral("command"));
    query.addQueryItem(QStringLiteral("function"), QStringLiteral("updates"));
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("Kestravon"));
    query.addQueryItem(QStringLiteral("lang"), language.nameOrJpIfJapanese().toUpper());
    query.addQueryItem(QStringLiteral("licenseid"), setting(licenseIdKey()));
    query.addQueryItem(QStringLiteral("passprms"), QStringLiteral("true"));
    query.addQueryItem(QStringLiteral("productversion"), QCoreApplication::applicationVersion());
    query.addQueryItem(QStringLiteral("language"), QString::number(language.index()));
    query.addQueryItem(QStringLiteral("isuser"), interactive ? QStringLiteral("1") : QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("OS"), QStringLiteral("mac"));
    url.setQuery(query);
    return url;
}

void CheckForUpdate::showDialog()
{
    // m_dialog is a QPointer: it turns null by itself if the parent window destroys the dialog,
    // and a new one is made here.
    if (!m_dialog)
        m_dialog = new CheckForUpdatesDialog(parentWindow(), nullptr, false, Qt::WindowFlags());
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void CheckForUpdate::Check(bool interactive)
{
    m_interactive = interactive;
    // No second request is sent. An interactive call during a silent check makes that check's
    // result visible, because m_interactive is read when the reply arrives.
    if (m_running) {
        if (interactive)
            showDialog();
        return;
    }
    if (interactive)
        showDialog();
    m_redirects = 0;
    m_running = true;
    send(queryUrl(interactive));
}

void CheckForUpdate::send(const QUrl& url)
{
    // Must name the request in flight: the finished slot compares the redirection target with it
    // and builds relative targets on it.
    m_requested = url;
    QNetworkReply* reply = m_manager->get(QNetworkRequest(url));
    // A larger answer is no release note: stop reading it.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting still finishes the reply, with an error, so the finished slot runs and clears
        // m_running.
        if (received >= kMaxAnswerBytes)
            reply->abort();
    });
}

QUrl CheckForUpdate::redirectUrl(const QUrl& target, const QUrl& requested, bool* failed)
{
    *failed = false;
    // A target equal to the requested URL would loop, so it counts as no redirect and the reply's
    // own body is used.
    if (target.isEmpty() || target == requested)
        return QUrl();
    const QString scheme = target.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return target;
    if (!scheme.isEmpty()) {
        // Another scheme is no relative target: following it could read local files.
        *failed = true;
        return QUrl();
    }
    // Relative: on the requested URL's scheme, host (with its port) and path.
    QString base = requested.scheme() + QLatin1String("://") + requested.host(QUrl::FullyDecoded);
    if (requested.port() != -1)
        base += QLatin1Char(':') + QString::number(requested.port());
    // The target is appended to the requested path as text: path "/go/" and target "new.txt" give
    // "/go/new.txt".
    return QUrl(base + requested.path(QUrl::FullyDecoded) + target.toString());
}

void CheckForUpdate::CheckForUpdateFinished(QNetworkReply* reply)
{
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    bool failed = false;
    const QUrl next = redirectUrl(target, m_requested, &failed);
    // Ten redirects are followed; an eleventh target fails the test, and as `next` is then not
    // empty the check ends as failed.
    if (!next.isEmpty() && m_redirects < kMaxRedirects) {
        ++m_redirects;
        send(next);
        reply->deleteLater();
        return;
    }
    // A chain longer than the bound cycles or leads nowhere: end it as a failed connection.
    failed = failed || !next.isEmpty();

    // The chain is over. With m_running cleared, a new check may start and ClosedDialog may
    // dispose of the window.
    m_requested = QUrl();
    m_running = false;
    QString answer;
    if (reply->error() == QNetworkReply::NoError && !failed) {
        // An answer must be shorter than the limit: 1048575 bytes pass, 1048576 fail. The text
        // ends at the first NUL, if there is one.
        const QByteArray body = reply->read(kMaxAnswerBytes);
        if (body.size() < kMaxAnswerBytes && reply->atEnd()) {
            const int nul = body.indexOf('\0');
            answer = QString::fromUtf8(nul < 0 ? body : body.left(nul));
        } else {
            failed = true;
        }
    } else {
        failed = true;
    }
    // A failed silent check keeps its empty answer and so shows nothing below.
    if (failed && m_interactive)
        answer = tr("Unable to connect to the server. Please try again later.");
    reply->deleteLater();

    if (m_interactive) {
        if (!m_dialog)
            showDialog();
        m_dialog->SetText(answer.isEmpty() ? tr("You have the latest version") : answer);
    } else if (!answer.isEmpty()) {
        m_dialog = new CheckForUpdatesDialog(parentWindow(), nullptr, false, Qt::WindowFlags());
        m_dialog->SetText(answer);
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
    }
}

void CheckForUpdate::ClosedDialog()
{
    // While a check runs the closed window is kept, since the answer will still be written to it.
    if (m_running || !m_dialog)
        return;
    // Deferred, because the call comes from the dialog's own OKClicked, which is still executing.
    m_dialog->deleteLater();
    m_dialog = nullptr;
}
