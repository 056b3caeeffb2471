#pragma once
// Display names of a folder and its files in the user's language, from the folder's "locale.txt".

#include <QDir>
#include <QMap>
#include <QString>

class LocaleMapper
{
public:
    LocaleMapper(QString folder, QString extension);

    QString translate(QString name) const;
    static void createDefaultFile(QString folder, QString extension);

private:
    QDir m_folder;
    QString m_extension;
    QMap<QString, QMap<QString, QString>> m_names;
};
