// Presets from the window: the current image's settings saved as a user preset (new or
// overwriting one of the same name), presets and groups deleted after a question, and the
// parameters written out as engine source text.
#include "MainWindow.h"

#include "ApiExport.h"
#include "Environment.h"
#include "MainWindowForm.h"
#include "NewPresetDialog.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "QLMVParams.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const char* const kBuiltInIcon = "builtIn";

void styleDeleteQuestion(QMessageBox& box)
{
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::No)
        ->setStyleSheet(QStringLiteral("  QPushButton:hover {border-color: rgba(255,255,255,255);} "
                                       "QPushButton{border-color: rgba(66,128,146,255); background-color: "
                                       "rgba(66,128,146,255); color: rgba(61,61,61,255);}"));
    box.button(QMessageBox::Yes)
        ->setStyleSheet(QStringLiteral(" QPushButton:hover {border-color: rgba(255,255,255,255);} "
                                       "QPushButton{border-color: rgba(61,61,61,255);   background-color: "
                                       "rgba(61,61,61,255);   color: rgba(255,255,255,255);}"));
}

}  // namespace

void MainWindow::createPreset(PresetGroup* group, QString defaultName)
{
    if (!m_currentImage)
        return;
    NewPresetDialog dialog(m_presetManager, m_options->hasExportToAPI, this);
    dialog.setPresetGroup(group);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/images/lmv-icon.png")));
    if (defaultName.isNull()) {
        if (m_latestPersistantPreset && !m_latestPersistantPreset->readOnly) {
            defaultName = m_latestPersistantPreset->name();
            const IconRepresentation icon = m_latestPersistantPreset->representationFor(QLatin1String(kBuiltInIcon));
            if (!icon.format.isEmpty())
                dialog.setPresetIconFile(QString::fromUtf8(icon.data));
            dialog.setPresetDescription(m_latestPersistantPreset->description());
            if (m_latestPersistantPreset->group)
                dialog.setPresetGroup(m_latestPersistantPreset->group);
        } else if (m_latestPersistantPreset) {
            defaultName = m_latestPersistantPreset->name() + QStringLiteral(" - ") + tr("edited");
        } else {
            const QString base = tr("New preset");
            defaultName = base;
            for (int n = 2; group && group->preset(defaultName); ++n)
                defaultName = base + QStringLiteral("(%1)").arg(n);
        }
    }
    dialog.setPresetName(defaultName);
    connect(&dialog, &NewPresetDialog::requestExportToAPI, this, &MainWindow::onExportToAPI);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString groupName = dialog.presetGroup();
    PresetGroup* target = m_presetManager->findGroup(groupName);
    if (!target) {
        target = new PresetGroup(groupName);
        m_presetManager->sortedAddGroup(target);
    }
    const QString name = dialog.presetName();
    const QString iconFile = dialog.presetIconFile();
    // The image may have gone while the dialog was open.
    const QSharedPointer<Preset> source = m_currentImage ? m_currentImage->preset() : QSharedPointer<Preset>();
    if (QSharedPointer<Preset> existing = target->preset(name)) {
        existing->names.insert(QStringLiteral("user"), name);
        existing->descriptions.insert(QStringLiteral("user"), dialog.presetDescription().trimmed());
        if (source)
            existing->copyParams(source);
        existing->pristine = false;
        if (!iconFile.isEmpty()) {
            existing->iconFiles.clear();
            existing->clearIcon();
            existing->iconFiles.append({QLatin1String(kBuiltInIcon), iconFile.toUtf8()});
        }
        emit existing->changed();
        return;
    }
    QSharedPointer<Preset> preset(new Preset(), &QObject::deleteLater);
    if (source)
        preset->copyParams(source);
    preset->uid = m_presetManager->generatePresetUid();
    preset->names.insert(QStringLiteral("user"), name);
    preset->descriptions.insert(QStringLiteral("user"), dialog.presetDescription().trimmed());
    preset->readOnly = false;
    preset->pristine = false;
    if (!iconFile.isEmpty())
        preset->iconFiles.append({QLatin1String(kBuiltInIcon), iconFile.toUtf8()});
    target->appendPreset(preset);
    if (m_currentImage)
        m_currentImage->setPreset(preset, QStringLiteral("createPreset"), IMMEDIATE);
}

void MainWindow::deletePreset(QSharedPointer<Preset> preset)
{
    if (!preset)
        return;
    QMessageBox box;
    box.setText(tr("Are you sure you want to delete the preset:\n'%1'?").arg(preset->name()));
    box.setInformativeText(tr("This operation cannot be undone."));
    styleDeleteQuestion(box);
    if (box.exec() != QMessageBox::Yes)
        return;
    if (PresetGroup* group = preset->group)
        group->removePreset(preset);
}

void MainWindow::deleteGroup(PresetGroup* group)
{
    if (!group)
        return;
    QMessageBox box;
    box.setText(tr("Are you sure you want to delete the group:\n'%1'?").arg(group->name()));
    const int n = group->count();
    box.setInformativeText(
        n > 0 ? tr("There are %n preset(s) in this group that will also be deleted.  This operation cannot be undone.",
                   nullptr, n)
              : tr("This operation cannot be undone."));
    styleDeleteQuestion(box);
    if (box.exec() != QMessageBox::Yes)
        return;
    m_presetManager->removeGroup(group);
}

void MainWindow::onExportToAPI(QWidget* parent)
{
    const QString proposed =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/LV_API_param.txt");
    QString name = QFileDialog::getSaveFileName(this, tr("Export API Parameters To"), proposed, QStringLiteral("*.txt"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".txt")))
        name += QStringLiteral(".txt");
    const QString shortName = QFileInfo(name).fileName();
    QString message = tr("API parameters successfully exported to:\n%1").arg(shortName);
    const QLMVParams* stack =
        m_currentImage && m_currentImage->preset() ? m_currentImage->preset()->paramsStack() : nullptr;
    // Written beside the old file and put in its place only when complete: a failure keeps it.
    QSaveFile file(name);
    bool written = false;
    if (stack && file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        out << getAPIStringV7(stack, false) << "\n" << getAPIStringV7(stack, true) << "\n"
            << getAPIStringV6(stack->params(0)) << "\n" << Qt::endl;
        out.flush();
        written = out.status() == QTextStream::Ok && file.commit();
    }
    if (!written)
        message = tr("Failed to export API to:\n%1").arg(shortName);
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("largeMessageBox"));
    box.setWindowTitle(Environment::windowTitle());
    box.setText(message);
    box.exec();
}
