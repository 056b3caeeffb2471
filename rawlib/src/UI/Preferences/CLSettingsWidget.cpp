/*
 * Fills the OpenCL page from the stored settings and the platforms found on the machine, and
 * writes the choices back. loadSettings() obtains a platform source, fills the combo box and calls
 * setPlatform(), which looks up the vendor's graphics cards and has populateDeviceList() rebuild
 * the radio buttons. A later change in the combo box takes the same path, so the source is kept
 * after loading. Choices live in the widgets until saveSettings() reads them. loadSettings()
 * appends entries and connects signals, so it is meant to run once per widget.
 */
#include "UI/Preferences/CLSettingsWidget.h"

#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QButtonGroup>
#include <QDebug>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const char* const kEnabled = "/Preferences/OpenCL/Enabled";
const char* const kUtilization = "/Preferences/OpenCL/CLUtilization";
// Platform and card are stored as text and not as positions, so a stored choice still fits when
// the lists come in another order.
const char* const kPlatform = "/Preferences/OpenCL/PreferredPlatform";
const char* const kDevice = "/Preferences/OpenCL/DeviceEnabled";

// The caller takes ownership; loadSettings() puts the result into m_source.
CLPlatformSource* driverSource()
{
    return new CLDriverSource;
}

// Without globals the fallback is returned, so the page can also be filled when there are no
// settings.
bool storedFlag(const char* key, bool fallback)
{
    return globals ? lmv::readFlag(globals->settings, QLatin1String(key), fallback) : fallback;
}

QString storedText(const char* key)
{
    return globals ? lmv::readText(globals->settings, QLatin1String(key)) : QString();
}
} // namespace

// A replacement has to be set before loadSettings() runs. Null is allowed and means no source,
// hence no platforms.
CLPlatformSource* (*CLSettingsWidget::s_makeSource)() = &driverSource;

CLSettingsWidget::CLSettingsWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    m_deviceLayout = new QVBoxLayout(m_deviceGroupBox);
}

CLSettingsWidget::~CLSettingsWidget() = default;

void CLSettingsWidget::loadSettings()
{
    m_enableCheck->setChecked(storedFlag(kEnabled, false));
    // The slider's own range bounds the stored number; 2, the "Standard" level, is the default.
    m_CLUtilizationSlider->setValue(globals ? lmv::readWhole(globals->settings, QLatin1String(kUtilization), 2,
                                                             m_CLUtilizationSlider->minimum(),
                                                             m_CLUtilizationSlider->maximum())
                                             : 2);
    // Called by hand because the slider is connected only at the end of this method, and
    // setValue() emits nothing anyway when the value stays the same.
    updateUtilizationLabel(m_CLUtilizationSlider->value());

    m_source.reset(s_makeSource ? s_makeSource() : nullptr);
    const QList<CLPlatformEntry> platforms = m_source ? m_source->platforms() : QList<CLPlatformEntry>();
    for (const CLPlatformEntry& p : platforms) {
        if (p.version.contains(QLatin1String("OpenCL 1.0"))) {
            qDebug() << "\tOpenCL 1.0 is not supported for" << p.vendor;
            continue;
        }
        // The vendor is the key, so of two platforms with the same vendor text the later one
        // stays. The map also puts the combo box in alphabetical order.
        m_platforms[p.vendor] = p;
    }
    const QString preferred = storedText(kPlatform);
    for (auto it = m_platforms.constBegin(); it != m_platforms.constEnd(); ++it) {
        m_platformCombo->addItem(it.key());
        // The entry just added is the last one, hence count() - 1. If no vendor matches, the combo
        // box stays on its first entry.
        if (it.key() == preferred)
            m_platformCombo->setCurrentIndex(m_platformCombo->count() - 1);
    }
    if (m_platformCombo->count() > 0) {
        for (QWidget* w : {static_cast<QWidget*>(m_platformLabel), static_cast<QWidget*>(m_platformCombo),
                           static_cast<QWidget*>(m_CLUtilizationSlider), static_cast<QWidget*>(m_utilLabel),
                           static_cast<QWidget*>(CLUlabel)})
            w->setEnabled(true);
        setPlatform(m_platformCombo->currentText());
    }
    // Connected after the combo box is filled; otherwise adding and selecting entries would
    // already trigger device lookups.
    connect(m_platformCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setPlatform(m_platformCombo->itemText(index)); });
    connect(m_CLUtilizationSlider, &QSlider::valueChanged, this, &CLSettingsWidget::updateUtilizationLabel);
}

void CLSettingsWidget::setPlatform(const QString& vendor)
{
    QMap<QString, CLDeviceEntry> devices;
    const auto it = m_platforms.constFind(vendor);
    // An unknown vendor or a missing source leaves the map empty, which switches the controls off
    // in populateDeviceList().
    if (it != m_platforms.constEnd() && m_source) {
        for (const CLDeviceEntry& d : m_source->gpuDevices(*it)) {
            // Cards are keyed by name, as in the settings, so two cards of the same name appear as
            // one button.
            devices[d.name] = d;
            qDebug() << "device:" << static_cast<void*>(d.id) << d.name;
        }
    }
    populateDeviceList(devices);
}

void CLSettingsWidget::populateDeviceList(QMap<QString, CLDeviceEntry> devices)
{
    // takeAt() hands the item over without deleting its widget, so both are deleted here, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = m_deviceLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One exclusive group per rebuild; the group box owns it.
    for (QButtonGroup* old : m_deviceGroupBox->findChildren<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    QWidget* const levelControls[] = {m_CLUtilizationSlider, m_utilLabel, CLUlabel};
    if (devices.isEmpty()) {
        m_deviceGroupBox->setEnabled(false);
        m_enableCheck->setEnabled(false);
        // The tick is removed as well, so saving in this state stores OpenCL as off and an empty
        // device name.
        m_enableCheck->setChecked(false);
        for (QWidget* w : levelControls)
            w->setEnabled(false);
        m_enableCheck->setToolTip(tr("OpenCL is unavailable because no compatible graphics cards were detected."));
        return;
    }
    m_enableCheck->setEnabled(true);
    m_deviceGroupBox->setEnabled(true);
    for (QWidget* w : levelControls)
        w->setEnabled(true);
    // Read again because a platform without cards may have cleared the tick before. Switching
    // platforms therefore also drops a tick that was not saved yet.
    m_enableCheck->setChecked(storedFlag(kEnabled, false));
    m_enableCheck->setToolTip(QString());
    QString selected = storedText(kDevice);
    // A stored card that this platform lacks gives way to the first by name. firstKey() needs a
    // non-empty map, which the early return above ensures.
    if (!devices.contains(selected))
        selected = devices.firstKey();
    auto* group = new QButtonGroup(m_deviceGroupBox);
    group->setExclusive(true);
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        // The button's text is the device name itself, and saveSettings() reads it back from
        // there.
        auto* button = new QRadioButton(it.key());
        button->setChecked(it.key() == selected);
        group->addButton(button);
        m_deviceLayout->addWidget(button);
    }
}

void CLSettingsWidget::updateUtilizationLabel(int level)
{
    switch (level) {
    case 0:
        m_utilLabel->setText(tr("Minimum - for fast CPUs with low-end GPUs"));
        break;
    case 1:
        m_utilLabel->setText(tr("Low - for systems with lower processing capabilities"));
        break;
    case 2:
        m_utilLabel->setText(tr("Standard - for average systems"));
        break;
    default:
        m_utilLabel->setText(tr("High - for high-performance systems"));
        break;
    }
}

void CLSettingsWidget::saveSettings()
{
    if (!globals)
        return;
    globals->settings.setValue(QLatin1String(kEnabled), m_enableCheck->isChecked());
    globals->settings.setValue(QLatin1String(kUtilization), m_CLUtilizationSlider->value());
    globals->settings.setValue(QLatin1String(kPlatform), m_platformCombo->currentText());
    QString device;
    // The group is exclusive, so at most one button is checked. With no buttons the device name
    // stays empty.
    for (int i = 0; i < m_deviceLayout->count(); ++i) {
        auto* button = qobject_cast<QRadioButton*>(m_deviceLayout->itemAt(i)->widget());
        if (button && button->isChecked())
            device = button->text();
    }
    globals->settings.setValue(QLatin1String(kDevice), device);
}
