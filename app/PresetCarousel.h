// The strip of the main window's top bar that offers the presets of one group as a row of
// buttons: a combo box picks the group, the buttons scroll sideways, a click or a digit key asks
// for a preset to be applied, and the current image's preset is shown checked. The favourites
// group, once chosen, stays shown until the user picks another group.
#pragma once

#include <QList>
#include <QSharedPointer>
#include <QWidget>

class QAbstractButton;
class Preset;
class PresetGroup;
class PresetManager;
class Ui_PresetCarousel;

class PresetCarousel : public QWidget {
    Q_OBJECT
public:
    static const char* const kFavoritesSetting;  // "FavoritesGroupSelected"

    explicit PresetCarousel(QWidget* parent = nullptr);
    ~PresetCarousel() override;

    void setPresetManager(PresetManager* manager);
    void enableScrollButtons();
    void populatePresetComboBox();

    PresetGroup* currentPresetGroup() const { return m_currentGroup; }
    QSharedPointer<Preset> currentPreset() const { return m_currentPreset; }
    QList<QAbstractButton*> presetButtons() const { return m_buttons; }

signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);

public slots:
    void setCurrentPresetGroup(PresetGroup* group, bool force = false);
    void setCurrentPreset(QSharedPointer<Preset> preset);
    void setPresetGroups(QList<PresetGroup*> groups);
    void appendGroup(PresetGroup* group);
    void insertGroup(PresetGroup* group, int position);
    void presetAdded(QSharedPointer<Preset> preset);
    void presetChanged(QSharedPointer<Preset> preset);
    void presetRemoved(QSharedPointer<Preset> preset);
    void presetGroupAboutToBeRemoved(PresetGroup* group);
    void buildCarousel();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isFavorites(const PresetGroup* group) const;
    void activateNth(int n);
    QSharedPointer<Preset> storedPresetFor(const QSharedPointer<Preset>& preset) const;
    void setButtonChecked(PresetGroup* group, int position, bool checked);

    Ui_PresetCarousel* ui;
    QList<PresetGroup*> m_groups;
    QList<QAbstractButton*> m_buttons;
    PresetGroup* m_currentGroup = nullptr;
    QSharedPointer<Preset> m_currentPreset;
    PresetManager* m_manager = nullptr;
    bool m_updatingScrollButtons = false;
    bool m_scrollButtonsStale = false;
};
