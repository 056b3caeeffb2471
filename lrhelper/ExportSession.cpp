#include "ExportSession.h"
#include "Refusal.h"

#include "ATApp.h"
#include "ATConfig.h"
#include "LMVApplication.h"
#include "LMVPlatform.h"
#include "Preset.h"
#include "PresetUsage.h"
#include "QLMVPlatform.h"
#include "SaveLitter.h"
#include "WorkPool.h"
#include "BitmapUtils.h"
#include "BufferPool.h"

#include "Environment.h"
#include "FileTypes.h"
#include "QLMVParams.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace io = lmv::imageio;

const QByteArray QuitMessage("quit");

int exitStatusForAnswer(const QByteArray& answer)
{
    bool ok = false;
    const qlonglong number = answer.toLongLong(&ok, 10);
    if (!ok)
        return LRStatus::BadAnswer;
    if (number == 0)
        return 0;
    const int status = int(quint64(number) & 0xff);
    return status == 0 ? 1 : status;
}

QByteArray absolutePathForRequest(const QByteArray& argument)
{
    if (argument.isEmpty() || argument.startsWith('/'))
        return argument;
    char* here = ::getcwd(nullptr, 0);
    if (!here)
        return QByteArray();
    QByteArray path(here);
    std::free(here);
    if (!path.endsWith('/'))
        path += '/';
    return path + argument;
}

QList<QByteArray> pathsOfMessage(const QByteArray& message)
{
    const int zero = message.indexOf('\0');
    const QByteArray text = zero < 0 ? message : message.left(zero);
    QList<QByteArray> paths;
    int from = 0;
    while (from <= text.size()) {
        int at = text.indexOf("::", from);
        if (at < 0)
            at = text.size();
        if (at > from)
            paths << text.mid(from, at - from);
        from = at + 2;
    }
    return paths;
}

bool pathAsText(const QByteArray& path, QString* text)
{
    *text = QFile::decodeName(path);
    return QFile::encodeName(*text) == path;
}

QByteArray fileListMessage(const QList<QByteArray>& paths)
{
    QByteArray message;
    for (const QByteArray& p : paths)
        message += p + "::";
    return message;
}

QByteArray outputPathOf(const QByteArray& path)
{
    return QByteArray::fromStdString(lrrefusal::outputPathOf(path.toStdString()));
}

bool outputReplacesAnotherFile(const QString& path)
{
    const QString output = QLMVPlatform::outputFileName(path);
    return QDir::toNativeSeparators(path) != output && QFileInfo::exists(output);
}

bool outputReplacesAnotherFile(const QByteArray& path)
{
    return lrrefusal::outputReplacesAnotherFile(path.toStdString());
}

ExportSession::ExportSession(LMVApplication& app, ATApp& tracker, ATConfig& config, QLMVPlatform*& platform,
                             float quality, QSharedPointer<Preset> preset)
    : m_app(app), m_tracker(tracker), m_config(config), m_platform(platform), m_quality(quality),
      m_preset(std::move(preset))
{
    // A session's requests follow one another: each step's threads wait for the next step's work
    // instead of being started anew for every step of every photograph.
    LmvWorkKeepThreads();
}

int ExportSession::process(const QByteArray& path)
{
    // A request names the file by an absolute path: a relative one would resolve in this
    // process's folder, not the sender's.
    if (!path.startsWith('/')) {
        qWarning() << "request refused, not an absolute path:" << path;
        return LMVSTATUS_FAIL;
    }
    // A type that is written as JPEG beside the original must not replace another file.
    if (outputReplacesAnotherFile(path)) {
        qWarning() << "request refused," << outputPathOf(path) << "exists and is another file";
        return LMVSTATUS_FAIL;
    }
    if (!m_platform || !m_platform->platform())
        return LMVSTATUS_FAIL;
    LMVSaveSettings save{};
    save.fJpegQuality = m_quality;
    save.iColorSpace = 3;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{};
    QLMVParams* params = m_preset->paramsStack();
    if (params)
        params->ToLMVParamsStack(&stack);
    // The platform object's own interface takes the path's bytes as they are; its text
    // wrapper would re-encode a name that is not UTF-8 into another one.
    const QByteArray output = outputPathOf(path);
    removeSaveLitter(output.left(qMax(1, output.lastIndexOf('/'))));
    return m_platform->platform()->ProcessImageFromPath(
        path.constData(), output.constData(), params ? &stack : nullptr, true, &save, &crop, false, "LumivantOmnisLR",
        nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, Environment::aiEngineDynamic());
}

void ExportSession::onMessage(quint32, const QByteArray& message, QLocalSocket* socket)
{
    qDebug() << "message=" << message;
    if (message == QuitMessage) {
        m_tracker.Stop();
        m_config.WriteJsonFile(&m_tracker, true);
        delete m_platform;
        m_platform = nullptr;
        m_app.exit(0);
        return;
    }
    // A path ends at its first zero byte; bytes after it would make the request name another file.
    const int zero = message.indexOf('\0');
    int status;
    {
        const BitmapUtils::TrimDeferred trimLater;
        status = zero >= 0 ? LRStatus::PathNotCarried : process(message);
    }
    const QByteArray answer = QByteArray::number(status);
    qDebug() << "response" << answer;
    SingleApplication::writeMessage(socket, answer, AnswerWriteTimeoutMs);
    // The pages the save freed go back to the kernel once the sender has its answer, before the
    // next request is read.
    LmvTrimAllocator();
    // Recorded once the sender has its answer: the usage database's writes and syncs (two
    // transactions a request) are no part of its wait. The next request is read after them.
    m_tracker.EventTrackNum("import", "image_opened", 1);
    m_tracker.EventTrackTxt("export", "image_saved", getEventStringForParams(m_preset, false));
}
