// The list file handed over by the export plug-in: line 2 names the preset, lines 5 on are the
// photographs to open, one path per line; lines 1, 3 and 4 are read and ignored.
#pragma once

#include <QString>
#include <QStringList>

class InputFileParser {
public:
    explicit InputFileParser(const QString& inputFilePath);

    // False when the list file cannot be opened for reading.
    bool parse();
    QStringList files() const { return m_files; }
    QString preset() const { return m_preset; }

private:
    QString m_inputFilePath;
    QStringList m_files;
    QString m_preset;
};
