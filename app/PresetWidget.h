// The preset browser of the main window: the catalogue's groups as a tree list or as picture
// tiles, the current image's preset marked, favourites kept in the settings, an add-group row and
// an actions menu. It never changes an image: everything is emitted as a request.
#pragma once

#include "Preset.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class PresetDelegate;
class PresetFile;
class PresetGroup;
class PresetManager;
class PresetModel;
class PresetsFavoritesManager;
class QItemSelectionModel;
class QLMVPlatform;
class QMenu;
class Ui_PresetWidget;

class PresetWidget : public QWidget {
    Q_OBJECT
public:
    explicit PresetWidget(QWidget* parent = nullptr);
    ~PresetWidget() override;

    QList<PresetGroup*> presetGroups() const;
    void refreshExpandedState();
    void hidePresetActionsMenu();
    void startThumbnailsProcessing(QString path, QLMVPlatform* platform);
    void saveFavorites() const;
    void loadFavorites();

    PresetModel* model() const { return m_model; }
    QSharedPointer<Preset> currentPreset() const { return m_currentPreset; }
    Ui_PresetWidget* form() const { return ui; }
    QMenu* actionsMenu() const { return m_menu; }
    // The selection of the view on screen (the list when visible, else the tiles).
    QItemSelectionModel* activeSelectionModel() const;

signals:
    void requestActivatePreset(QSharedPointer<Preset> preset);
    void requestSortedAddPresetGroup(PresetGroup* group);
    void requestCreateNewPreset(PresetGroup* group, QString presetName);
    void requestDeletePreset(QSharedPointer<Preset> preset);
    void requestDeleteGroup(PresetGroup* group);
    void appEventGenerated(QByteArray category, QByteArray name);
    void appNumEventGenerated(QByteArray category, QByteArray name, double value);
    void appTxtEventGenerated(QByteArray category, QByteArray name, QByteArray text);
    void requestCategoryPreset();

public slots:
    void setPresetGroups(QList<PresetGroup*> groups);
    void appendPresetGroup(PresetGroup* group);
    void insertPresetGroup(PresetGroup* group, int position);
    void setCurrentPreset(QSharedPointer<Preset> preset);
    void presetGroupAboutToBeRemoved(PresetGroup* group);
    void presetAboutToBeRemoved(QSharedPointer<Preset> preset);
    void setPresetManager(PresetManager* manager);
    void addPresetToFavorites(QSharedPointer<Preset> preset, bool checked);
    void presetFavorited(QSharedPointer<Preset> preset, bool checked);
    void exportPreset();

private slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void on_thumbnailViewButton_clicked();
    void on_listViewButton_clicked();
    void on_showButton_toggled(bool checked);
    void addPresetGroup();
    void importPreset();
    void addEditPreset();
    void buyPreset();

private:
    void listCurrentChanged(const QModelIndex& current);
    void groupNameChanged(const QString& text);
    void tryAcceptGroupName();
    void onPresetAdded(const QString& name);
    bool groupNameTaken(const QString& name) const;
    bool favoritesGroupExists() const;
    void createFavoritesGroup();
    void addToFavorites(QSharedPointer<Preset> preset);
    void removeFromFavorites(QSharedPointer<Preset> preset);
    bool loadFavoriteV1(const QString& value);
    bool loadFavoriteV2(const QString& value);
    bool followFavorite(const QString& key, const QString& value);
    void importIntoGroup(QSharedPointer<Preset> preset, PresetGroup* group);
    void appendToImportedPresets(PresetFile const& file);

    Ui_PresetWidget* ui;
    PresetModel* m_model;
    PresetManager* m_presetManager = nullptr;
    QSharedPointer<Preset> m_currentPreset;
    PresetsFavoritesManager* m_favoritesManager;
    PresetDelegate* m_delegate;
    QMenu* m_menu = nullptr;
    QMetaObject::Connection m_pendingStart;
    bool m_marking = false;
    // The favourites shown before a reload, by the names they were stored under and by what
    // they are (group uuid, or group name, and uid), until the reload's loadFavorites.
    struct FollowedFavorite {
        QString group;
        QString name;
        QString uuid;
        int uid;
    };
    QList<FollowedFavorite> m_followed;
};
