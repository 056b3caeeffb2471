#pragma once
// Keeps the content of a finished network reply; nothing in the library creates one.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>

class FileDownloader : public QObject
{
    Q_OBJECT
public:
    QNetworkAccessManager manager;
    QByteArray downloadedData;

Q_SIGNALS:
    void downloaded();
    void error(QNetworkReply::NetworkError code);

public Q_SLOTS:
    void onDownloadFileComplete(QNetworkReply* reply);

private:
    FileDownloader() = default;
};
