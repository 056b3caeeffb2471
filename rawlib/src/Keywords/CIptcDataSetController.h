#pragma once
// The owner of all metadata sets: it keeps them in step with the field tree, stores them in the
// per-language "metaDataSets.xml" and carries out the set commands.

#include "Keywords/KeywordSupport.h"

#include <QList>
#include <QObject>
#include <QString>

class CIptcData;
class CIptcDataController;
class CIptcDataManagerWidget;
class CIptcDataSet;

class CIptcDataSetController : public QObject {
    Q_OBJECT
public:
    static const char* fileName() { return "metaDataSets.xml"; }

    explicit CIptcDataSetController(CIptcDataController* data);
    ~CIptcDataSetController() override;

    virtual void setView(CIptcDataManagerWidget* view);
    virtual CIptcDataManagerWidget* managerView();
    virtual int row(const CIptcDataSet* set) const;
    virtual CIptcDataSet* getSet(int row) const;
    virtual int setCount();
    virtual bool containsSet(QString name);
    virtual CIptcDataSet* findSet(QString name);
    // For each set in order, its first member with that path.
    QList<CIptcData*> findIptcData(QString path);

    // Requests: each pushes an undoable command. The adds take over the objects of their own
    // class, refused or not; any other object stays with the caller.
    virtual bool addIptcData(const QList<QObject*>& objects, CIptcDataSet* set, int row);
    // Members are neither moved nor removed by dragging: false. These and moveSets take nothing over.
    virtual bool moveIptcData(const QList<QObject*>& objects, CIptcDataSet* set, int row);
    virtual bool removeIptcData(const QList<QObject*>& objects);
    virtual bool addSets(const QList<QObject*>& objects, int row);
    virtual bool moveSets(const QList<QObject*>& objects, int row);
    virtual void setName(CIptcDataSet* set, QString name);
    virtual void beginEdit(CIptcDataSet* set);
    virtual void synchronizeIptcData();
    virtual void preferencesChanged();

public Q_SLOTS:
    virtual void addSet();
    virtual void removeSets();
    virtual bool saveSets();
    virtual void updateIptcDataName(const CIptcData* pIptcData, QString sOldName);
    virtual void updateIptcDataPath(const CIptcData* pIptcData, QString sOldPath);
    virtual void IptcDataDeleted(QString sPath);

public:
    // Carried out by the commands; not recorded for undo.
    virtual void doAddSet(CIptcDataSet* set, int row);
    virtual bool doRemoveSet(CIptcDataSet* set);
    virtual bool doMoveSet(CIptcDataSet* set, int row);
    virtual bool doMoveSets(const QList<CIptcDataSet*>& sets, int row);
    virtual bool doAddIptcData(const QList<QObject*>& objects, CIptcDataSet* set, int row);
    virtual bool doRemoveIptcData(QString setName, QString path);
    virtual void setItemName(CIptcDataSet* set, QString name);
    virtual bool loadSets();
    virtual void synchronizeSet(CIptcDataSet* set);

Q_SIGNALS:
    void setCountChanged(int n);
    void setNameChanged(CIptcDataSet* pSet, QString sOldName);
    void setDataChanged(CIptcDataSet* pSet);
    void preferenceChanged();

private:
    // The set model, reached through the manager window once there is one.
    void modelBeginInsert(CIptcDataSet* parent, int first, int last);
    void modelEndInsert();
    void modelBeginRemove(CIptcDataSet* set);
    void modelBeginRemove(CIptcData* member);
    void modelEndRemove();
    void modelSetChanged(CIptcDataSet* set);
    void modelMemberChanged(CIptcData* member);

    CIptcDataManagerWidget* m_view = nullptr;
    CIptcDataController* m_data;
    QList<CIptcDataSet*> m_sets;
    // The file as it was when it did not load, kept from being written over.
    KeywordSupport::UnreadFile m_unreadFile;
};
