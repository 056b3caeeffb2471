#pragma once
// The host application's command line, read once at start-up: two flags, the files to open and
// the folders to import.

#include <QStringList>

class ProgramArguments
{
public:
    explicit ProgramArguments(QStringList arguments);
    virtual ~ProgramArguments();

    QStringList programArguments() const { return m_arguments; }
    bool isNuke() const { return m_nuke; }
    bool isRestart() const { return m_restart; }
    // Absolute paths of the accepted files, in argument order.
    QStringList filenamesList() const { return m_fileNames; }
    // Absolute paths of the folders named, in argument order: each is imported.
    QStringList foldersList() const { return m_folders; }
    // The arguments that look like options (a leading '-') but are none of the two flags.
    QStringList unknownOptions() const { return m_unknownOptions; }

private:
    QStringList m_arguments;
    bool m_nuke = false;
    bool m_restart = false;
    QStringList m_fileNames;
    QStringList m_folders;
    QStringList m_unknownOptions;
};
