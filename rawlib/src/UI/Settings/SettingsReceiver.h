#pragma once
// Turns an edit in a tool panel into one undoable change of the hot version's settings: the
// control's object name names the option, the value goes into a bare change list with the two
// change markers, the option dependencies add what follows from it, and one settings-change
// command is pushed on the command stack. Values travel one way: nothing here writes a control
// except the lens rules, which fill their combo and spin boxes.

#include "Asset/Asset.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class CameraReaderAsset;
class OptionChangeList;
class OptionList;
class Settings;
class SettingsAsset;
class VersionAsset;

class SettingsReceiver : public QObject
{
    Q_OBJECT
public:
    SettingsReceiver();
    ~SettingsReceiver() override;

    // The settings window enclosing the control of the last setOption, clearOption or
    // buttonClick; null when that control lies in none.
    QObject* settingsWindow = nullptr;

    // Listener hooks of option-change notices; the base changes nothing.
    bool optionChanged(OptionChangeList&, bool, const QList<QObject*>&) { return true; }
    bool doMoreDependencies(OptionChangeList&, bool) { return true; }

    // The rules by which one option's change sets others, applied to `changes`.
    void doDependencies(QString& name, int owner, OptionList* changes, AssetPtr<CameraReaderAsset> cra,
                        AssetPtr<SettingsAsset> sa, QString& pluginName);

    // Tests answer the noise-profile file dialog here (the dialog's caption, folder and filter).
    static std::function<QString(const QString&, const QString&, const QString&)> s_openFileHook;

public Q_SLOTS:
    void setOption(int i, QObject* who, bool preClose);
    void setOption(int i, QObject* who) { setOption(i, who, false); }
    void setOption(QString s, QObject* who, bool preClose);
    void setOption(QString s, QObject* who) { setOption(s, who, false); }
    void setOption(bool b, QObject* who, bool preClose);
    void setOption(bool b, QObject* who) { setOption(b, who, false); }
    void setOption(QColor color, QObject* who, bool preClose);
    void setOption(QColor color, QObject* who) { setOption(color, who, false); }
    bool clearOption(QObject* who);
    void buttonClick(QObject* who);
    virtual void slotPickProfile(QObject*) {}
    virtual void slotPickOutputProfile(QObject*) {}
    virtual void slotMaximizeCrop(QObject*) {}
    virtual void buttonClickWhite(QObject* who);
    void slotBrowseForNinjaProfile(QObject* who);
    void slotGenerateNinjaProfile(QObject*) {}
    // The watermark slots belong to the watermark presets of the tool window.
    void saveCurrentWatermark();
    void resetWatermark();
    void createWatermarkPreset();
    void switchWatermarkTo(QString name);

public:
    // The name under which the current watermark is saved, put at the top of the recent list;
    // empty without the list, or when the typed name is not a plain file name.
    QString showNewSavedWatermarkInUi();

    virtual bool optionsAboutToChange(OptionChangeList&, bool) { return true; }
    virtual bool optionChanged(OptionChangeList&, bool) { return settingsWindow != nullptr; }
    virtual bool optionEnable(OptionChangeList&, bool) { return false; }
    virtual bool sendAllChanges() { return true; }

private:
    enum class LayerForm { CurrentOrMain, AsIs };
    // Steps 1 to 12 common to the four setOption variants; `store` puts the value into the list
    // and returns the undo text, or a null text when nothing was stored.
    void apply(QObject* who, bool preClose, bool markers, LayerForm form, bool allowBulk,
               const std::function<QString(OptionList*, int id, int owner, int type, const QString& display)>& store);
};

// The receiver of the Curves tool; it adds nothing to its base.
class CurvesSettingsReceiver : public SettingsReceiver
{
    Q_OBJECT
};
