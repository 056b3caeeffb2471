#pragma once
// Checks a name for a new file in a known folder with a known suffix while it is typed, and
// repairs one that cannot be used (numbered when taken, forbidden characters to underscores).

#include <QFileInfo>
#include <QValidator>

class CFilenameValidator : public QValidator
{
    Q_OBJECT
public:
    // suffix without its dot; a null suffix adds nothing to the name.
    CFilenameValidator(QObject* parent, QFileInfo folder, QString suffix);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    QString candidate(const QString& text) const;
    // The folder's entries, or empty when it is no folder.
    QStringList entries() const;

    QFileInfo m_folder;
    QString m_suffix;
};
