/*
 * Mirrors the hot version's red-eye options in a check box, a slider and a field, and pushes the
 * user's edits as settings changes. Notices reach settingsChanged, which only updates the
 * controls; the controls' signals end in sendSettingsChange. Slider and field set each other, so
 * their handlers compare values first, which keeps a mere display from becoming a new change. A
 * new hot version moves the registrations on the version and its settings asset.
 */
#include "UI/Tools/RedeyeToolSetting.h"

#include "Commands/Commander.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

using namespace ToolAssets;

void Ui_RedeyeToolSetting::setupUi(QWidget* w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("RedeyeToolSetting"));
    w->resize(188, 76);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    policy.setHeightForWidth(w->sizePolicy().hasHeightForWidth());
    w->setSizePolicy(policy);
    w->setMinimumSize(0, 76);
    w->setMaximumSize(16777215, 16777215);
    verticalLayout = new QVBoxLayout(w);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_checkBox = new QCheckBox(w);
    m_checkBox->setObjectName(QStringLiteral("m_checkBox"));
    m_checkBox->setChecked(true);
    horizontalLayout_2->addWidget(m_checkBox);
    horizontalLayout_2->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    label = new QLabel(w);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    m_slider = new QSlider(Qt::Horizontal, w);
    m_slider->setObjectName(QStringLiteral("m_slider"));
    // Slider and field need the same range, as both clamp what settingsChanged shows. A stored 300
    // becomes 250 in each and the echo finds them equal; with a field ending at 200, a stored 230
    // would look like a user's edit.
    m_slider->setRange(5, 250);
    m_slider->setValue(20);
    horizontalLayout->addWidget(m_slider);
    m_edit = new QSpinBox(w);
    m_edit->setObjectName(QStringLiteral("m_edit"));
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_edit->setRange(5, 250);
    horizontalLayout->addWidget(m_edit);
    horizontalLayout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    retranslateUi(w);
}

void Ui_RedeyeToolSetting::retranslateUi(QWidget* w)
{
    auto tr = [](const char* s) { return QApplication::translate("RedeyeToolSetting", s); };
    w->setWindowTitle(tr("Redeye Tool"));
    m_checkBox->setText(tr("Enable Redeye Removal"));
    label->setText(tr("Size:"));
}

RedeyeToolSetting::RedeyeToolSetting(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QLatin1String(name));
    setupUi(this);
    init();
}

RedeyeToolSetting::~RedeyeToolSetting()
{
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
}

// Also takes a null version: the controls then keep their last values and sendSettingsChange drops
// any edits. The waits precede the display so that both assets have run when the options are read.
void RedeyeToolSetting::follow(const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    if (m_version.isNull())
        return;
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    addAsset(m_version, 0);
    addAsset(sa, 0);
    waitFor(m_version.get());
    waitFor(sa.get());
    settingsChanged(sa, m_version, &sa->settings, false);
}

void RedeyeToolSetting::init()
{
    Commander* commander = Commander::instance();
    // Comes before the connections below, so the first display of the settings cannot push a
    // change.
    follow(commander->hotVersion);
    connect(commander, &Commander::hotnessChanged, this, &RedeyeToolSetting::hotnessChanged);
    connect(m_slider, &QSlider::valueChanged, this, &RedeyeToolSetting::updateEditValue);
    connect(m_edit, &QSpinBox::editingFinished, this, &RedeyeToolSetting::updateSliderValue);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &RedeyeToolSetting::stateChanged);
}

void RedeyeToolSetting::hotnessChanged(const AssetPtr<VersionAsset>& hotness)
{
    if (hotness == m_version)
        return;
    // Has to precede follow, which overwrites m_version, the handle needed to end the old
    // registrations.
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
    follow(hotness);
}

void RedeyeToolSetting::updateUI(bool bVisible)
{
    if (!bVisible || m_version.isNull())
        return;
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    settingsChanged(sa, m_version, &sa->settings, false);
}

void RedeyeToolSetting::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                        Settings* settings, bool before)
{
    if (!settings || before || m_version.isNull() || m_version != Commander::instance()->hotVersion)
        return;
    const OptionList* o = mainOptions(settings);
    if (!o || settingsAsset.isNull())
        return;
    // Waits before locking: the wait lets GUI events run, and one of them could want the same
    // lock.
    waitFor(settingsAsset.get());
    QMutexLocker lock(settingsAsset->dataLock());
    if (!o->contains(kRedeyeSize, 0) && !o->contains(kRedeyeEnable, 0))
        return;
    if (o->contains(kRedeyeSize, 0)) {
        // The field first, so the slider's echo finds them equal and sends nothing.
        m_edit->setValue(integer(o, kRedeyeSize));
        m_slider->setValue(integer(o, kRedeyeSize));
    }
    if (o->contains(kRedeyeEnable, 0)) {
        // Showing the state is no change of it.
        const QSignalBlocker quiet(m_checkBox);
        m_checkBox->setChecked(flag(o, kRedeyeEnable));
    }
    update();
}

// The field is written before the change goes out, and QSpinBox::setValue emits no
// editingFinished, so moving the slider from 20 to 30 sends one change, with 30.
void RedeyeToolSetting::updateEditValue(int value)
{
    if (value == m_edit->value())
        return;
    m_edit->setValue(value);
    auto* list = new OptionList(true);
    list->setInt(kRedeyeSize, 0, value, false);
    sendSettingsChange(list, tr("Set redeye size"));
}

// Enter or loss of focus ends editing even when nothing was typed, hence the comparison. With 35
// typed and the slider at 20, setting the slider calls updateEditValue(35), which finds the field
// at 35 and returns; the one change is sent from here.
void RedeyeToolSetting::updateSliderValue()
{
    const int value = m_edit->value();
    if (value == m_slider->value())
        return;
    m_slider->setValue(value);
    auto* list = new OptionList(true);
    list->setInt(kRedeyeSize, 0, value, false);
    sendSettingsChange(list, tr("Set redeye size"));
}

void RedeyeToolSetting::stateChanged(int value)
{
    auto* list = new OptionList(true);
    // 2 is Qt::Checked; an unchecked box gives 0 and stores false.
    list->setBool(kRedeyeEnable, 0, value == 2, false);
    sendSettingsChange(list, tr("Enable/disable redeye"));
}

// Takes ownership of `list` in every case: without a version it is freed on return, otherwise it
// becomes the main layer's option list in the new settings.
void RedeyeToolSetting::sendSettingsChange(OptionList* list, QString text)
{
    std::unique_ptr<OptionList> owned(list);
    if (m_version.isNull() || !list)
        return;
    try {
        auto* settings = new Settings(true);
        SettingsLayer* main = settings->layerByID(0);
        // The default list goes first, as its pointer is about to be overwritten. release() ends
        // the guard's claim, or the list would be deleted while the layer still points to it.
        delete main->options;
        main->options = owned.release();
        settings->curLayer = -1;
        m_version->validateOptions(settings);
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, text,
                                                           QStringList()));
    } catch (...) {
        qDebug("Error sending redeye settings");
    }
}
