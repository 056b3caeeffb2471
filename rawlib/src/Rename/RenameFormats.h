#pragma once
// The user's named rename templates of the current language, kept in
// "<user data>/locale/<language>/rename.txt" as "name|||template" lines (UTF-8, name order).
// Names and templates are stored trimmed; a name is never empty. Used on the GUI thread only.

#include <QMap>
#include <QString>

class RenameFormats
{
public:
    RenameFormats();

    void load();
    void save();
    void add(const QString& name, const QString& tmpl, bool save);
    void remove(const QString& name, bool save);
    QString format(const QString& name) const;
    QString name(const QString& tmpl) const;

    // The file of the current language.
    static QString filePath();

    QMap<QString, QString> m_templates;
    QMap<QString, QString> m_names;
};
