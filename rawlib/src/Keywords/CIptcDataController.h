#pragma once
// The fixed tree of metadata fields that metadata sets are built from: one node per field of the
// display table, directly under an unnamed root. It is never stored; it is rebuilt from the
// table whenever the controller is filled.

#include <QList>
#include <QObject>
#include <QString>

class CIptcData;
class CIptcDataManagerWidget;

class CIptcDataController : public QObject {
    Q_OBJECT
public:
    CIptcDataController();
    ~CIptcDataController() override;

    virtual CIptcData* getRoot();
    virtual void setView(CIptcDataManagerWidget* view);
    virtual CIptcDataManagerWidget* view();
    // "" gives the root; ";Headline" and "Headline" the Headline field.
    virtual CIptcData* findIptcData(QString path);
    // Builds the tree again from the field table.
    virtual bool loadIptcData();
    virtual void doAddIptcData(CIptcData* parent, QList<CIptcData*>& items, int row);

public Q_SLOTS:
    // The tree is fixed: nothing is added and nothing is stored.
    virtual void addChildIptcData();
    virtual bool saveIptcData();

private:
    // The field model, reached through the manager window once there is one.
    void modelBeginInsert(CIptcData* parent, int first, int last);
    void modelEndInsert();
    void modelBeginReset();
    void modelEndReset();
    void modelChanged(CIptcData* node);

    CIptcData* m_root;
    CIptcDataManagerWidget* m_view = nullptr;
};
