// The messages between export helper processes and the handlers that act on them: the hidden
// session that corrects one photograph per request in place and answers with the status, the
// senders that wait for that answer, and the window's forwarder.
#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class ATApp;
class ATConfig;
class LMVApplication;
class Preset;
class QLMVPlatform;
class QLocalSocket;

// Exit statuses of the export helper beyond the answers it passes on.
namespace LRStatus {
constexpr int BadCommandLine = 1;
constexpr int BadQuality = 2;
constexpr int SessionAlreadyRunning = 3;
constexpr int SessionUnreachable = 69;  // nothing listens, the request was not sent
constexpr int NoAnswer = 70;            // connection closed or the time limit passed
constexpr int BadAnswer = 76;           // the answer is not a number
constexpr int PathNotCarried = 65;      // the path cannot reach the file system byte for byte
constexpr int WriteFailed = 1;          // the window could not write every photograph
}  // namespace LRStatus

constexpr int SendTimeoutMs = 100;
// A sender started just before the session has taken its start-up lock finds nothing listening:
// it looks again until this much time has passed, then gives up (SessionUnreachable).
constexpr int SessionWaitLimitMs = 10000;
constexpr int SessionRetryMs = 50;
constexpr int AnswerWriteTimeoutMs = 30000;
// A session handles requests one after the other; a sender may wait behind many large ones.
constexpr int AnswerWaitLimitMs = 30 * 60 * 1000;

extern const QByteArray QuitMessage;

// The exit status for an answer: its number, never 0 unless the number is 0 (a status is cut
// to 8 bits by the system); BadAnswer when it is not a number.
int exitStatusForAnswer(const QByteArray& answer);
// Paths travel as the bytes the file system knows them by, from the command line to the save;
// only the window, which works on text, decodes them.
// A path as the receiving process must see it: absolute, whatever folder it runs in. Empty when
// the working folder cannot be named.
QByteArray absolutePathForRequest(const QByteArray& argument);
// The window forwarder's reading of a message: paths split at "::", empty parts dropped.
QList<QByteArray> pathsOfMessage(const QByteArray& message);
// A path's bytes as the window's text, when the text leads back to exactly those bytes.
bool pathAsText(const QByteArray& path, QString* text);
// The file-list message of the forwarder: each path followed by "::".
QByteArray fileListMessage(const QList<QByteArray>& paths);
// The file a save of `path` writes: the path itself for the types written in place, else the
// same name with ".jpg" for its extension (looked for in the file name, not the folders).
QByteArray outputPathOf(const QByteArray& path);

class ExportSession {
public:
    ExportSession(LMVApplication& app, ATApp& tracker, ATConfig& config, QLMVPlatform*& platform, float quality,
                  QSharedPointer<Preset> preset);

    // Session handler of receivedMessage.
    void onMessage(quint32 instanceId, const QByteArray& message, QLocalSocket* socket);
    // Corrects one photograph in place; the status of the answer.
    int process(const QByteArray& path);

private:
    LMVApplication& m_app;
    ATApp& m_tracker;
    ATConfig& m_config;
    QLMVPlatform*& m_platform;
    float m_quality;
    QSharedPointer<Preset> m_preset;
};

// True when correcting `path` in place would write another, existing file (a type that is
// saved as JPEG beside the original, where a file of that name already exists). The text form is
// the window's, whose saves name their file through the platform object.
bool outputReplacesAnotherFile(const QString& path);
bool outputReplacesAnotherFile(const QByteArray& path);
