#pragma once
// One tool panel: a frame holding a control tree built from a designer file, in which each
// control is named after the processing option it edits. The form follows the hot version,
// shows its settings layer by layer (a layer's controls start from neutral values and the main
// layer's colour state), enables only what may be edited, and owns the receiver that turns the
// user's edits into undoable changes. Values are put in with the controls' signals blocked, so
// showing settings never makes a change.

#include "Asset/AssetRequestor.h"

#include <QFrame>
#include <QObjectList>
#include <QStringList>

class BaseOptionList;
class ExifList;
class OptionList;
class QDragEnterEvent;
class QDropEvent;
class QLayout;
class QMouseEvent;
class Settings;
class SettingsAsset;
class SettingsReceiver;
class VersionAsset;

class SettingsForm : public QFrame, public AssetRequestor
{
    Q_OBJECT
public:
    SettingsForm(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    SettingsForm(QString uiFile, QWidget* parent, Qt::WindowFlags f, bool);
    SettingsForm(QStringList, QWidget* parent, Qt::WindowFlags f);
    ~SettingsForm() override;

    QWidget* contentWidget = nullptr;
    SettingsReceiver* receiver = nullptr;
    QLayout* layout = nullptr;
    bool rolledDown = true;
    QString uiFile;
    bool onLayer = false;
    bool editable = false;
    AssetPtr<VersionAsset> hotVersion;
    bool inHotnessChange = false;
    int lastLayer = -1;
    OptionList* reference = nullptr;
    QWidget* dWidget = nullptr;

    void enableEditing(bool e);
    void setupRawControls(bool isRaw, bool mosaic);
    void SetCombobox();
    void setupToolTips();
    void rollUp(SettingsForm* form);
    void setDWidget(QWidget* w) { dWidget = w; }
    QWidget* getDWidget() { return dWidget; }
    QWidget* getDWidget() const { return dWidget; }
    void removeFromParent() {}
    void createDecorations() {}
    void join(QWidget*) {}
    void dragEnterEventOutside(QDragEnterEvent*, QWidget*) {}
    void dropEventOutside(QDropEvent*, QWidget*) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Requestor notices.
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* set, bool flag) override;
    void assetChanged(const BaseAssetPtr& asset) override;

public Q_SLOTS:
    void hotnessChanged(AssetPtr<VersionAsset> newhot);
    void settingsChanged(int plugOwn, Settings* set, const QObjectList& widgets, int curlay, ExifList* el,
                         AssetPtr<SettingsAsset> sa);
    void updateHotnessVisibility();
    virtual void slotClicked();
    virtual void slotRemove() {}
    virtual void slotReset() {}
    virtual void slotSave() {}
    virtual void slotLoad() {}
    virtual void slotCopy() {}

protected:
    void mousePressEvent(QMouseEvent*) override {}
    void dragEnterEvent(QDragEnterEvent*) override {}
    void dropEvent(QDropEvent*) override {}

private:
    void commonSetup();
    void buildFromFile();
    void connectControls();
    void releaseHotAssets();
    void notifyPluginOfHotness(Settings& settings);
    void showSettings(int owner, Settings* shown, int cur, ExifList* el, const AssetPtr<SettingsAsset>& sa);
    void showBaseline(int owner, Settings* next, int cur, ExifList* el, const AssetPtr<SettingsAsset>& sa);
    void pushValue(QWidget* widget, const QString& option, int id, int owner, BaseOptionList* list, bool fromExif);
    void afterNotification();
    ExifList* exifList() const;
};
