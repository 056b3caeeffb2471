#pragma once
// The owner of the metadata set machinery: the field tree's controller, the metadata set
// controller and the "Metadata Set Manager" window, which owns the models that the controllers
// announce their changes to.

#include "UI/Keywords/CKeywordManager.h"
#include "ui_IptcDataManager.h"

#include <QModelIndexList>
#include <QObject>
#include <QWidget>

class CIptcData;
class CIptcDataController;
class CIptcDataManagerWidget;
class CIptcDataModel;
class CIptcDataProxyModel;
class CIptcDataSetController;
class CIptcDataSetModel;

class CIptcDataManager : public QObject {
    Q_OBJECT
public:
    CIptcDataManager();
    ~CIptcDataManager() override;

    CIptcDataController* dataController() const { return m_data; }
    CIptcDataSetController* setController() const { return m_sets; }
    CIptcDataManagerWidget* view() const { return m_view; }

public Q_SLOTS:
    void showView();

private:
    CIptcDataController* m_data;
    CIptcDataSetController* m_sets;
    CIptcDataManagerWidget* m_view;
};

class CIptcDataManagerWidget : public QWidget, public Ui_IptcDataManager {
    Q_OBJECT
public:
    CIptcDataManagerWidget(QWidget* parent, CIptcDataManager* manager);
    ~CIptcDataManagerWidget() override;

    virtual void readSettings();
    virtual void writeSettings();

    CIptcDataModel* iptcDataModel() const { return m_dataModel; }
    CIptcDataProxyModel* proxyModel() const { return m_proxy; }
    CIptcDataSetModel* iptcDataSetModel() const { return m_setModel; }
    // Column-0 indexes of the sort proxy.
    QModelIndexList selectedIptcDataRows() const;
    QModelIndexList selectedSetRows() const;
    void dataChanged(CIptcData* first, CIptcData* last);
    void expandSets();
    void expandIptcData(CIptcData* item);

    static const char* settingsGroup() { return "IptcManagerWidget"; }

public Q_SLOTS:
    void addIptcData();
    void addChildIptcData();
    void removeIptcData();
    // False when a file was not written; the window has said so.
    [[nodiscard]] bool saveIptcData();
    void addSet();
    void removeSets();
    void expandedIptcData(const QModelIndex& index);
    void collapsedIptcData(const QModelIndex& index);
    void expandedSet(const QModelIndex& index);
    void collapsedSet(const QModelIndex& index);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CIptcDataManager* m_manager;
    CIptcDataModel* m_dataModel;
    CIptcDataProxyModel* m_proxy;
    CIptcDataSetModel* m_setModel;
    bool m_firstShow = true;
    bool m_closing = false;
    KeywordSaveFailures m_saveFailures;
};
