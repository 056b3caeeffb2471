#pragma once
// Takes the place of the desktop's browser: the addresses handed to it, in order. Install it with
// QDesktopServices::setUrlHandler(scheme, &catcher, "open").
#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};
