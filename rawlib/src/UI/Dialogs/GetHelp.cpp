/*
 * Probes the configured web site with one request and hands the matching help address to the
 * desktop's URL handler. Check puts up the waiting window and sends the request; GetHelpFinished
 * ends the run, chooses the address by the reply's error state and removes the window. m_running
 * marks the time between the two and keeps a second request from starting.
 */
#include "UI/Dialogs/GetHelp.h"

#include "UI/Dialogs/CheckForUpdatesDialog.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {
// Without globals the setting reads as empty text.
QString setting(const char* key)
{
    return globals ? lmv::readText(globals->settings, QLatin1String(key)) : QString();
}
} // namespace

GetHelp& GetHelp::instance()
{
    // Created at the first call and not deleted at exit, so no widget is destroyed after
    // QApplication has gone.
    static GetHelp* loader = new GetHelp;
    return *loader;
}

const char* GetHelp::siteHostKey()
{
    return "/Preferences/General/WebSiteHost";
}

const char* GetHelp::linkHostKey()
{
    return "/Preferences/General/HelpLinkHost";
}

// The manager is private to this object, so each finished signal it sends belongs to a request
// made by Check.
GetHelp::GetHelp() : QWidget(nullptr), m_manager(new QNetworkAccessManager)
{
    connect(m_manager, &QNetworkAccessManager::finished, this, &GetHelp::GetHelpFinished);
}

GetHelp::~GetHelp()
{
    delete m_dialog;
    delete m_manager;
}

void GetHelp::Check(const QString& topic)
{
    // A call during a run only brings the window forward; its topic is dropped and m_topic keeps
    // the earlier one.
    if (m_running) {
        if (m_dialog) {
            m_dialog->show();
            m_dialog->raise();
            m_dialog->activateWindow();
        }
        return;
    }
    m_topic = topic;
    if (!m_dialog) {
        m_dialog = new CheckForUpdatesDialog(globals ? globals->dialogParent() : nullptr, nullptr, false, Qt::WindowFlags());
        m_dialog->SetText(tr("Loading help, please wait."));
        m_dialog->setWindowTitle(globals ? globals->dialogTitle() : QString());
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
    }
    // Only whether this request succeeds counts; the body of the reply is not read.
    QUrl site;
    site.setScheme(QStringLiteral("http"));
    site.setAuthority(setting(siteHostKey()));
    site.setPath(QStringLiteral("/"));
    m_manager->get(QNetworkRequest(site));
    m_running = true;
}

QUrl GetHelp::onlineUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(setting(linkHostKey()));
    url.setPath(QStringLiteral("/link"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("PROD"), QStringLiteral("195"));
    query.addQueryItem(QStringLiteral("type"), QStringLiteral("help"));
    query.addQueryItem(QStringLiteral("LANG"), CurrentLanguage::get().nameOrJpIfJapanese().toLower());
    query.addQueryItem(QStringLiteral("srnm"), QStringLiteral("ID_QUICK_START"));
    query.addQueryItem(QStringLiteral("ext1"), QStringLiteral("Kestravon"));
    url.setQuery(query);
    return url;
}

QUrl GetHelp::localUrl()
{
    const QString path = globals ? QString(globals->systemHome) + QString(globals->getHelpLocation()) : QString();
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

void GetHelp::GetHelpFinished(QNetworkReply* reply)
{
    m_running = false;
    QUrl url;
    // A refused connection, an unknown host and an HTTP error status all count as no answer and
    // lead to the installed pages.
    if (reply->error() != QNetworkReply::NoError) {
        url = localUrl();
        qDebug("Help : %s", url.toEncoded(QUrl::FullyEncoded).constData());
    } else {
        url = onlineUrl();
    }
    qWarning("Help url : %s", url.toEncoded(QUrl::FullyEncoded).constData());
    if (!QDesktopServices::openUrl(url))
        qWarning("loading help failed.");
    // The reply is still emitting its signal's sender here, so its deletion waits for the event
    // loop.
    reply->deleteLater();
    delete m_dialog;
    m_dialog = nullptr;
}

void GetHelp::ClosedDialog()
{
    // During a run the window is left to GetHelpFinished. Otherwise it goes once control is back
    // in the event loop, and the pointer is cleared at once so that the next Check builds a new
    // one.
    if (m_running || !m_dialog)
        return;
    m_dialog->deleteLater();
    m_dialog = nullptr;
}
