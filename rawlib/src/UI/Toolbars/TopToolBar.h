#pragma once
// The main window's top tool bar: view modes, sort and filter controls, external editor, rating,
// colour label, pick and reject flags, rotation, the layer selector with the layer manager,
// magnifier, slideshow and full screen. Rating, label, flag and rotation go to the versions
// chosen in the current organise window, one undoable step per click; the bar mirrors the hot
// version's rating, label, flag and layers. The buttons show the main window's actions.

#include "Browse/ThumbFilterFields.h"
#include "UI/Toolbars/HotnessToolBar.h"
#include "Browse/ThumbFilter.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStringList>

class QAction;
class QComboBox;
class QMenu;
class QToolButton;
class CColorWell;
#include "UI/Panels/CFloatingTool.h"
class CRegionManager;
class FilterWidget;

class TopToolBar : public HotnessToolBar
{
    Q_OBJECT
public:
    // Action codes carried as the actions' data.
    enum Codes { kRotateCCW = 12, kRotateCW = 13, kClearFlag = 14, kPick = 15, kReject = 16, kLabelBase = 6 };

    explicit TopToolBar(QWidget* parent);
    ~TopToolBar() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool advance) override;
    void assetChanged(const BaseAssetPtr& asset) override;

    void showRMTool();
    void showRMToolHealingCloneMode();
    void resetHealingCloneMode();

    // The colour label names (translated) and well colours, by label.
    static QString labelName(int label);
    static QColor labelColor(int label);

    // Members the tests and the thumbnail view look at.
    QToolButton* ratingButton(int i) const { return m_rating[i]; }
    QToolButton* pickButton() const { return m_pick; }
    QToolButton* rejectButton() const { return m_reject; }
    QToolButton* clearFlagButton() const { return m_clearFlag; }
    QMenu* labelMenu() const { return m_labelMenu; }
    QWidget* colorWells() const { return m_wells; }
    QAction* colorWellsAction() const { return m_wellsAction; }
    CColorWell* colorWell(int i) const { return m_well[i]; }
    QWidget* ratingSpacer() const { return m_spacer; }
    QToolButton* layersButton() const { return m_layersButton; }
    CFloatingTool* layersTool() const { return m_layersTool.data(); }
    QWidget* regionManagerView() const { return m_regionView; }
    CRegionManager* regionManager() const { return m_regionManager; }
    QComboBox* layerBox() const { return m_layerBox; }
    QComboBox* sortBox() const { return m_sortBox; }
    QToolButton* sortOrderButton() const { return m_sortOrder; }
    QToolButton* filterButton() const { return m_filterButton; }
    CFloatingTool* filterTool() const { return m_filterTool.data(); }
    FilterWidget* filterWidget() const { return m_filterWidget; }
    // The icon file a button, action or menu shows now, kept as its "iconFile" property.
    static QString iconNameOf(const QObject* holder);

public Q_SLOTS:
    void triggered(QAction* action);
    void triggered(bool checked);
    void hotnessChanged(const AssetPtr<VersionAsset>& newhot) override;
    void changeLayer(int position);
    void doSlideshow();
    void regionToolClosed();

    // Sorting and filtering.
    void sortChanged(int index);
    void setSortCombo(int index);
    void setSortOrder(bool descending);
    void customFilterChanged(FilterSpec spec);
    void toggleFilterVisible();
    void sortFilterToolClosed();
    void pushAll();

Q_SIGNALS:
    void setOrder(ThumbFilter::SortOrder order);
    void setSort1(int code);
    void setFilterSpec(FilterSpec filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildSortControls();
    QAction* mainAction(int id) const;
    QToolButton* addButton(int id, int w, int h);
    static void showIcon(QAction* action, const QIcon& icon, const char* name);
    static void showIcon(QMenu* menu, const QIcon& icon, const char* name);
    void showMenuIcon(int label);
    void showFlagIcons(int tag);
    void showRating(int rating);
    void enableGroup(int group, bool on);

    QToolButton* m_rating[6] = {};
    QToolButton* m_pick = nullptr;
    QToolButton* m_reject = nullptr;
    QToolButton* m_clearFlag = nullptr;
    QToolButton* m_rotateCCW = nullptr;
    QToolButton* m_rotateCW = nullptr;
    QToolButton* m_viewButtons[3] = {};
    QToolButton* m_magnifier = nullptr;
    QToolButton* m_fullScreen = nullptr;
    QMenu* m_labelMenu = nullptr;
    QWidget* m_wells = nullptr;
    QAction* m_wellsAction = nullptr;
    CColorWell* m_well[6] = {};
    QWidget* m_spacer = nullptr;
    QToolButton* m_layersButton = nullptr;
    QPointer<CFloatingTool> m_layersTool; // owned by the main window, which may go first
    QWidget* m_regionView = nullptr;
    CRegionManager* m_regionManager = nullptr;
    QComboBox* m_layerBox = nullptr;

    QComboBox* m_sortBox = nullptr;
    QToolButton* m_sortOrder = nullptr;
    QToolButton* m_filterButton = nullptr;
    QPointer<CFloatingTool> m_filterTool;
    FilterWidget* m_filterWidget = nullptr;

    QIcon m_starOn, m_starOff, m_starMenu, m_star0, m_noLabel;
    QIcon m_labelOn[6];
    QIcon m_pickOff, m_rejectOff, m_clearOff, m_pickOn, m_rejectOn, m_clearOn;
    QIcon m_pickMenu, m_rejectMenu, m_clearMenu;
    QIcon m_rotCCW, m_rotCCWMenu, m_rotCW, m_rotCWMenu, m_slideshow, m_slideshowMenu, m_layersIcon;
    QIcon m_sortIn, m_sortOut;
};
