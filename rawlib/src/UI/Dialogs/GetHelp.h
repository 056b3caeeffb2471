#pragma once
// Opens the help: the maker's online help when its web site answers, else the pages installed
// below the system folder. A waiting window stands while the site is probed.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class CheckForUpdatesDialog;
class QNetworkAccessManager;
class QNetworkReply;

class GetHelp : public QWidget
{
    Q_OBJECT
public:
    static GetHelp& instance();
    // Settings keys of the probed web site's host and of the help link's host (a host,
    // optionally ":port"; empty: none, so the installed help opens).
    static const char* siteHostKey();
    static const char* linkHostKey();

    void Check(const QString& topic);
    void ClosedDialog();

    // The online help link and the installed index page for the current language.
    static QUrl onlineUrl();
    static QUrl localUrl();

    CheckForUpdatesDialog* dialog() const { return m_dialog; }
    bool running() const { return m_running; }
    QString topic() const { return m_topic; }

public slots:
    void GetHelpFinished(QNetworkReply* reply);

private:
    GetHelp();
    ~GetHelp() override;

    QPointer<CheckForUpdatesDialog> m_dialog;
    QNetworkAccessManager* m_manager;
    bool m_running = false;
    QString m_topic;
};
