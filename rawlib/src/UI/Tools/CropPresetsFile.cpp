// The crop panel's presets file "cropsize.txt" of the current language: one preset text form per
// line. A save writes a temporary file beside it and renames it over the old one, so a failed
// write keeps the user's presets.
#include "UI/Tools/CropToolWidget.h"

#include "Globals/Globals.h"
#include "Utilities/Product.h"
#include "Asset/SafeFileCommit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>

// The language is read at each call, so the path changes with it. Without globals the home part is
// empty and the path begins at "/locale/".
QString cropPresetsPath()
{
    const QString home = globals ? QString(globals->userHome) : QString();
    return home + QLatin1String("/locale/") + CurrentLanguage::get().name() + QLatin1String("/cropsize.txt");
}

namespace {
qint64 writeLine(QIODevice& file, const QByteArray& line) { return file.write(line); }
}

// saveSettings writes each line through this pointer, so the write step can be replaced. A
// replacement must return the number of bytes written, since anything but the line's full size
// counts as failure.
qint64 (*CropToolWidget::writePresetLine)(QIODevice&, const QByteArray&) = &writeLine;

// Appends to the combo without clearing it, so reloadSettings empties it first. False means the
// file is missing or can't be opened; a bad line is logged and skipped, and the result is still
// true.
bool CropToolWidget::loadSettings()
{
    QFile file(m_presetsFile);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug("Couldn't open %s for reading", QFile::encodeName(m_presetsFile).constData());
        return false;
    }
    // The presets file is UTF-8 (names may hold any script), whatever the process locale.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    // One record serves all lines: fromString sets every field when it succeeds, and after a
    // failure the record isn't used.
    CropSettings record;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.simplified().isEmpty())
            continue;
        // The item keeps the rewritten text form, not the line as read, so "3.0" in the file
        // becomes "3" at the next save.
        if (record.fromString(line))
            croppresets_combo->insertItem(croppresets_combo->count(), record.name, record.toString());
        else
            qDebug() << "Error parsing line" << line << "in cropsize.txt";
    }
    return true;
}

// On failure returns false and, if why isn't null, puts a reason fit for the user there.
bool CropToolWidget::saveSettings(QString* why)
{
    const QByteArray path = QFile::encodeName(m_presetsFile);
    const auto failed = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile out;
    QString temp;
    if (!QFileInfo(QFileInfo(m_presetsFile).path()).isDir()) {
        qDebug("Couldn't open %s for writing", path.constData());
        return failed(tr("its folder %1 does not exist").arg(QFileInfo(m_presetsFile).path()));
    }
    if (!SafeFileCommit::openTemporary(m_presetsFile, out, temp)) {
        // errno is copied first, because the logging call may change it.
        const int code = errno;
        qDebug("Couldn't open %s for writing", path.constData());
        return failed(QString::fromLocal8Bit(std::strerror(code)));
    }
    bool ok = true;
    qint64 size = 0;
    // Starts at 1 because entry 0 is the built-in "Custom" that reloadSettings adds, which doesn't
    // belong in the file. The loop ends at the first failed write.
    for (int i = 1; i < croppresets_combo->count() && ok; ++i) {
        const QByteArray line = (croppresets_combo->itemData(i).toString() + QLatin1Char('\n')).toUtf8();
        // Sizes are counted in UTF-8 bytes, not characters: "é" adds two.
        ok = writePresetLine(out, line) == line.size();
        size += line.size();
    }
    // Flushing before the size check brings out errors that buffering would hide, such as a full
    // disk.
    ok = ok && out.flush() && out.size() == size;
    // The error text is taken before close(), which resets the file's error.
    const QString writeError = out.error() != QFileDevice::NoError ? out.errorString() : tr("it could not be written whole");
    out.close();
    QString target = m_presetsFile;
    if (!ok) {
        SafeFileCommit::discard(temp);
        qDebug("Couldn't write %s; the presets file stays as it was", path.constData());
        return failed(writeError);
    }
    if (!SafeFileCommit::commit(temp, target, true)) {
        const int code = errno;
        qDebug("Couldn't write %s; the presets file stays as it was", path.constData());
        return failed(QString::fromLocal8Bit(std::strerror(code)));
    }
    return true;
}

// "Custom" must be added before the file is read, since saveSettings skips whatever stands at
// index 0.
bool CropToolWidget::reloadSettings()
{
    croppresets_combo->clear();
    croppresets_combo->addItem(QStringLiteral("Custom"), customCropText());
    return loadSettings();
}
