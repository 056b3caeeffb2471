#include "ExportSession.h"

#include "ATApp.h"
#include "ATConfig.h"
#include "LMVApplication.h"
#include "LMVPlatform.h"
#include "Preset.h"
#include "PresetUsage.h"
#include "QLMVPlatform.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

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

QString absolutePathForRequest(const QString& argument)
{
    return argument.isEmpty() ? argument : QFileInfo(argument).absoluteFilePath();
}

QStringList pathsOfMessage(const QByteArray& message)
{
    const int zero = message.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? message : message.left(zero));
    return text.split(QStringLiteral("::"), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

QByteArray fileListMessage(const QStringList& paths)
{
    QString text;
    for (const QString& p : paths)
        text += p + QStringLiteral("::");
    return text.toUtf8();
}

bool outputReplacesAnotherFile(const QString& path)
{
    const QString output = QLMVPlatform::outputFileName(path);
    return QDir::toNativeSeparators(path) != output && QFileInfo::exists(output);
}

ExportSession::ExportSession(LMVApplication& app, ATApp& tracker, ATConfig& config, QLMVPlatform*& platform,
                             float quality, QSharedPointer<Preset> preset)
    : m_app(app), m_tracker(tracker), m_config(config), m_platform(platform), m_quality(quality),
      m_preset(std::move(preset))
{
}

int ExportSession::process(const QString& path)
{
    // A request names the file by an absolute path: a relative one would resolve in this
    // process's folder, not the sender's.
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        qWarning() << "request refused, not an absolute path:" << path;
        return LMVSTATUS_FAIL;
    }
    // A type that is written as JPEG beside the original must not replace another file.
    if (outputReplacesAnotherFile(path)) {
        qWarning() << "request refused," << QLMVPlatform::outputFileName(path) << "exists and is another file";
        return LMVSTATUS_FAIL;
    }
    if (!m_platform)
        return LMVSTATUS_FAIL;
    LMVSaveSettings save{};
    save.fJpegQuality = m_quality;
    save.iColorSpace = 3;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    return m_platform->processImageFromPath(path, path, m_preset->paramsStack(), true, &save, &crop, false,
                                            QStringLiteral("LumivantOmnisLR"), nullptr, 0, 0, nullptr, nullptr,
                                            QList<LMV_FACE>());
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
    m_tracker.EventTrackNum("import", "image_opened", 1);
    const int zero = message.indexOf('\0');
    const QString path = QString::fromUtf8(zero < 0 ? message : message.left(zero));
    const int status = process(path);
    const QByteArray answer = QByteArray::number(status);
    m_tracker.EventTrackTxt("export", "image_saved", getEventStringForParams(m_preset, false));
    qDebug() << "response" << answer;
    SingleApplication::writeMessage(socket, answer, AnswerWriteTimeoutMs);
}
