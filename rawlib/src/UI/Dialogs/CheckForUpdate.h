#pragma once
// Asks the maker's redirect service whether a newer release exists and shows its answer. One
// check runs at a time; redirects are followed by hand, at most kMaxRedirects of them, and only
// to http or https targets. The answer is shown as text, never run.

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class CheckForUpdatesDialog;
class QNetworkReply;

class CheckForUpdate : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 10;
    static constexpr qint64 kMaxAnswerBytes = 1 << 20;

    static CheckForUpdate& instance();
    // The settings keys of the redirect service's host (a host, optionally ":port"; empty: none)
    // and of the product licence id sent with the query.
    static const char* hostKey();
    static const char* licenseIdKey();

    void Check(bool interactive);
    void ClosedDialog();

    // The next URL to request after a reply with redirection target `target` to `requested`: empty
    // for none; invalid (with `failed` set) for a target the check must not follow.
    static QUrl redirectUrl(const QUrl& target, const QUrl& requested, bool* failed);
    // The service URL with the check's query.
    static QUrl queryUrl(bool interactive);

    CheckForUpdatesDialog* dialog() const { return m_dialog; }
    bool running() const { return m_running; }

public slots:
    void CheckForUpdateFinished(QNetworkReply* reply);

private:
    CheckForUpdate();
    ~CheckForUpdate() override;
    void showDialog();
    void send(const QUrl& url);

    QPointer<CheckForUpdatesDialog> m_dialog;
    QNetworkAccessManager* m_manager;
    bool m_running = false;
    bool m_interactive = false;
    int m_redirects = 0;
    QUrl m_requested;
};
