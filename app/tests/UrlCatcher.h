#pragma once
// Takes the place of the desktop's browser for https addresses while it lives: the addresses
// handed to it, in order.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
