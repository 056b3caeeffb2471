#pragma once
// The host application's command line, read once at start-up: two flags and the files to open.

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

private:
    QStringList m_arguments;
    bool m_nuke = false;
    bool m_restart = false;
    QStringList m_fileNames;
};
