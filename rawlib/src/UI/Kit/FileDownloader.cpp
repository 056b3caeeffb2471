/*
 * Stores the body before announcing success; on failure downloadedData keeps its earlier content.
 */
#include "UI/Kit/FileDownloader.h"

void FileDownloader::onDownloadFileComplete(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        emit error(reply->error());
        reply->deleteLater();
        return;
    }
    downloadedData = reply->readAll();
    reply->deleteLater();
    emit downloaded();
}
