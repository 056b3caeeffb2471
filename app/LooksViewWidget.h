// The looks browser: the output looks as pictures of the current image or as a list, the
// current look shared with the looks panel through the looks model, favourites and strength.
#pragma once

#include "LMVParamsFill.h"

#include <QItemSelection>
#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QWidget>

class Look;
class LookGroup;
class LooksFavoritesManager;
class LooksModel;
class QLMVPlatform;
class QLabel;
class Ui_LooksViewWidget;

class LooksViewWidget : public QWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit LooksViewWidget(QWidget* parent = nullptr);
    ~LooksViewWidget() override;

    void setOutputLooks(QList<LookGroup*> groups);
    LooksModel* model() const { return m_model; }
    LooksFavoritesManager* favoritesManager() const { return m_favorites; }
    // Renders at once while the picture view shows, else when it is next shown (latest only).
    void startThumbnailsProcessing(const QString& path, QLMVPlatform* platform);
    void loadFavorites();
    void saveFavorites() const;
    void refreshExpandedState();

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui_LooksViewWidget* form() const { return ui; }
    // What the panel says while it has no look: what goes there and where.
    static QString noLooksText();

signals:
    void strengthChanged(int value, bool moving);
    // A usage event for the window's metrics.
    void appEventGenerated(QByteArray category, QByteArray name);

public slots:
    void changeCurrentLook();
    void helpButtonClicked();
    void addLookToFavorites(Look* look, bool checked);
    void on_thumbnailViewButton_clicked();
    void on_listViewButton_clicked();
    void on_showButton_toggled(bool checked);

private:
    void createFavoritesGroup();
    void addToFavorites(Look* look);
    void removeFromFavorites(Look* look);
    bool favoritesGroupExists() const;
    QModelIndex ownIndex(Look* look) const;
    void showLooksOrWord();
    void listCurrentChanged(const QModelIndex& current);
    void listSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    Ui_LooksViewWidget* ui;
    LooksFavoritesManager* m_favorites;
    LooksModel* m_model;
    QMetaObject::Connection m_pendingStart;
    QLabel* m_noLooks = nullptr;
};
