// The watermark presets of the tool panel: the slots of the settings receiver that save, load and
// reset the current layer's watermark, turn it into a preset, and keep the recent list.
#include "Options/OptionIds.h"
#include "Utilities/UserPrompt.h"
#include "UI/Settings/WatermarkPresets.h"

#include "UI/Settings/SettingsReceiver.h"

#include "UI/Presets/CPresetsWidget.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "Settings/XmpOptions.h"
#include "Utilities/XQString.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {
const char kUserListKey[] = "/LastRun/Tools/Watermark/UserList";

QString savedText(const QString& name)
{
    const QString path = Watermark::savedFilePath(name);
    if (path.isEmpty())
        return QString();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = f.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

// The set watermark options of the parsed settings' current layer, into `out`.
bool watermarkOptionsOf(const Settings& s, OptionList& out)
{
    if (s.layers.isEmpty())
        return false;
    SettingsLayer* layer = s.layerByID(s.curLayer);
    if (!layer || !layer->options)
        return false;
    layer->options->optionsWithGroup(Watermark::optionGroup(), out);
    return true;
}

void storeList(QComboBox* combo)
{
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    globals->settings.setValue(QLatin1String(kUserListKey), names);
}

// Puts `bytes` in place of the file at `path` only once all of them reached the disk: they go to
// an unnamed file in the same folder (a hidden named one where the file system has none), which
// is renamed over the target. A failure leaves the old file as it was and nothing beside it.
bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const QByteArray hidden = dir + "/." + QFile::encodeName(QFileInfo(path).fileName()) + ".tmp-XXXXXX";
    QByteArray temp;
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    bool unnamed = fd >= 0;
    if (!unnamed) {
        temp = hidden;
        fd = ::mkstemp(temp.data());
        if (fd < 0)
            return false;
        ::fchmod(fd, 0644);
    }
    auto fail = [&] {
        (void)::close(fd);  // failing already: the answer given stands
        if (!temp.isEmpty())
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)::unlink(temp.constData());
        return false;
    };
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        done += n;
    }
    struct stat st {};
    if (::fsync(fd) != 0 || ::fstat(fd, &st) != 0 || st.st_size != bytes.size())
        return fail();
    if (unnamed) {
        temp = hidden;
        const int placeholder = ::mkstemp(temp.data());
        if (placeholder < 0)
            return fail();
        (void)::close(placeholder);  // an empty probe file: it holds nothing to lose
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)::unlink(temp.constData());
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) != 0) {
            temp.clear();
            return fail();
        }
    }
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail();
    (void)::close(fd);  // flushed and checked before: the close has nothing left to report
    return true;
}

QComboBox* recentCombo(QObject* window)
{
    return window ? window->findChild<QComboBox*>(QStringLiteral("watermark_recent_combo")) : nullptr;
}
} // namespace

namespace Watermark {
const QString& optionGroup()
{
    static const QString group = QCoreApplication::translate("QObject", "Watermark");
    return group;
}

const QString& getSavedWatermarksUserHome()
{
    static const QString folder = QString(globals->userHome) + QStringLiteral("/Watermarks/Saved/");
    return folder;
}

bool isSafeName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QString savedFilePath(const QString& name)
{
    if (!isSafeName(name))
        return QString();
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(getSavedWatermarksUserHome());
    return getSavedWatermarksUserHome() + name + QStringLiteral(".xmp");
}

bool loadOptions(const QString& name, OptionList& out)
{
    const QString text = savedText(name);
    if (text.isEmpty())
        return false;
    Settings s(false);
    s.readFromString(XQString(text));
    return watermarkOptionsOf(s, out);
}

bool saveOptions(const QString& name, OptionList* options)
{
    std::unique_ptr<OptionList> owned(options);
    const QString path = savedFilePath(name);
    if (path.isEmpty())
        return false;
    Settings s(false);
    auto* layer = new SettingsLayer(owned.release(), QMap<int, SettingsRegion*>());
    layer->layerId = 0;
    layer->layerPos = 0;
    s.addLayer(layer);
    s.curLayer = -1;
    XQString text;
    if (!s.writeToString(text))
        return false;
    return replaceFile(path, text.value().toUtf8());
}
} // namespace Watermark

QString SettingsReceiver::showNewSavedWatermarkInUi()
{
    QComboBox* combo = recentCombo(settingsWindow);
    if (!combo)
        return QString();
    QString name = combo->currentText();
    if (name.isEmpty()) {
        const QString base = QCoreApplication::translate("QObject", "Watermark");
        // Joined, not filled in: a "%1" in the user's folder is no placeholder.
        const QString stem = Watermark::getSavedWatermarksUserHome() + base;
        for (int n = 0;; ++n) {
            const QString suffix = n == 0 ? QString() : QString::number(n);
            if (!QFile::exists(stem + suffix + QStringLiteral(".xmp"))) {
                name = base + suffix;
                break;
            }
        }
    }
    // A typed name that would leave or hide in the saved folder changes nothing.
    if (!Watermark::isSafeName(name))
        return QString();
    const bool blocked = combo->blockSignals(true);
    const int existing = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (existing >= 0)
        combo->removeItem(existing);
    else if (combo->count() >= 6)
        combo->removeItem(5);
    combo->insertItem(0, name);
    combo->setCurrentIndex(0);
    combo->blockSignals(blocked);
    storeList(combo);
    return name;
}

void SettingsReceiver::saveCurrentWatermark()
{
    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    std::unique_ptr<OptionList> list(new OptionList(true));
    XmpOptions::Helper helper(hot.get(), -1);
    const bool read = helper.lockAndUseSettings([&](const Settings& s) {
        SettingsLayer* layer = s.layerByID(s.curLayer);
        if (layer && layer->options)
            layer->options->optionsWithGroup(Watermark::optionGroup(), *list);
        return true;
    });
    if (!read)
        return;
    const QString name = showNewSavedWatermarkInUi();
    if (name.isEmpty())
        return;
    if (!Watermark::saveOptions(name, list.release()))
        UserPrompt::notStored(tr("The watermark preset \"%1\" could not be saved").arg(name));
}

void SettingsReceiver::resetWatermark()
{
    if (QComboBox* combo = recentCombo(settingsWindow)) {
        const bool blocked = combo->blockSignals(true);
        combo->setCurrentIndex(-1);
        combo->blockSignals(blocked);
    }
    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    XmpOptions::Helper helper(hot.get(), -1);
    helper.setOptions(tr("Reset Watermark"),
                      [](OptionList& l) { return l.resetToDefaults(OptionId::kWatermarkEnabled,
                      OptionId::kWatermarkVstretch + 1, 0); });
}

void SettingsReceiver::switchWatermarkTo(QString name)
{
    QComboBox* combo = recentCombo(settingsWindow);
    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (!combo || hot.isNull() || !Watermark::isSafeName(name))
        return;
    const bool blocked = combo->blockSignals(true);
    if (combo->currentIndex() >= 0)
        combo->removeItem(combo->currentIndex());
    combo->insertItem(0, name);
    combo->setCurrentIndex(0);
    combo->blockSignals(blocked);
    storeList(combo);
    // A missing or empty file changes no settings and records no step.
    const QString text = savedText(name);
    if (text.isEmpty())
        return;
    Settings parsed(false);
    parsed.readFromString(XQString(text));
    XmpOptions::Helper helper(hot.get(), -1);
    helper.setOptions(tr("Load saved watermark"), [&](OptionList& l) { return watermarkOptionsOf(parsed, l); });
}

void SettingsReceiver::createWatermarkPreset()
{
    QComboBox* combo = recentCombo(settingsWindow);
    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (!combo || hot.isNull())
        return;
    OptionList current(true);
    XmpOptions::Helper helper(hot.get(), -1);
    const bool read = helper.lockAndUseSettings([&](const Settings& s) {
        SettingsLayer* layer = s.layerByID(s.curLayer);
        if (layer && layer->options)
            layer->options->optionsWithGroup(Watermark::optionGroup(), current);
        return true;
    });
    if (!read)
        return;
    if (combo->currentIndex() < 0 || combo->itemText(combo->currentIndex()) != combo->currentText()) {
        saveCurrentWatermark();
    } else {
        OptionList saved(true);
        Watermark::loadOptions(combo->currentText(), saved);
        if (!saved.identical(current))
            saveCurrentWatermark();
    }
    CPresetsWidget* presets = CPresetsWidget::lastCreatedInstance();
    if (!presets)
        return;
    SettingsTreeOptionGroup group;
    group.name = Watermark::optionGroup();
    group.allOptions = true;
    presets->showAddPresetDialog(combo->currentText(), group);
}
