/*
 * Starts the HDR program and tells whether it is running. open() takes the path from
 * programPath(), reports a missing program through the hook or a message box, and otherwise starts
 * it detached with the mode, the files and the language. isRunning() is independent of open(): it
 * probes the lock on the marker file, so it also notices a program started by other means.
 */
#include "ExternalEditor/HdrEditor.h"

#include "Globals/Globals.h"
#include "Launch.h"
#include "Utilities/Product.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMutex>

#include <fcntl.h>
#include <unistd.h>

std::function<void(const QString&)> HdrEditor::showMessageHook;

const QString& HdrEditor::programSettingKey()
{
    static const QString key = QStringLiteral("/Preferences/External/HdrProgram");
    return key;
}

QString HdrEditor::programPath()
{
    if (globals) {
        const QString configured = lmv::readText(globals->settings, programSettingKey());
        // A configured path is returned without a check; open() tests that it exists.
        if (!configured.isEmpty())
            return configured;
    }
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral("../Veltro Kestravon HDR/Veltro Kestravon HDR")));
}

QString HdrEditor::markerPath()
{
    return QDir::tempPath() + QStringLiteral("/VeltroKestravonHDR");
}

void HdrEditor::open(const QString& mode, const QStringList& files)
{
    // Serialises calls from different threads; it is held until the launch, or the message, is
    // done.
    static QMutex mutex;
    QMutexLocker lock(&mutex);

    const QString program = programPath();
    if (!QFileInfo::exists(program)) {
        const QString text =
            QObject::tr("Unable to launch Kestravon HDR. Please verify that it is installed and try again.");
        if (showMessageHook) {
            showMessageHook(text);
        } else {
            const QString title = globals ? globals->dialogTitle() : QCoreApplication::applicationName();
            QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
        }
        return;
    }

    // Each item is one argument of the program; nothing passes through a shell.
    QStringList arguments;
    arguments << mode;
    for (const QString& file : files)
        arguments << QDir::toNativeSeparators(file);
    arguments << QStringLiteral("-lang") << CurrentLanguage::get().nameOrJpIfJapanese().toUpper();

    qDebug() << "launching: " << program << arguments;
    if (!FileServices::startDetached(program, arguments))
        qDebug() << "Failed to open the external editor: " << program << ", with params: " << arguments;
}

bool HdrEditor::isRunning()
{
    const QByteArray path = QFile::encodeName(markerPath());
    // O_CREAT makes the marker on the first question, so its mere presence says nothing; write
    // access is there because lockf demands it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Zero is a valid descriptor, hence the test for negative. A marker that cannot be opened
    // counts as running.
    if (fd < 0)
        return true;
    // F_TLOCK fails at once instead of waiting when another process holds the lock. If it
    // succeeds, the close below gives the lock back.
    const bool running = ::lockf(fd, F_TLOCK, 0) != 0;
    (void)::close(fd);  // a lock or a folder handle: nothing was written through it
    return running;
}
