// The looks tool panel: group and look drop-downs, the look switch and its strength, writing
// the output-look fields of the main block. It shares the looks browser's model, so a look
// chosen in either shows in both.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

#include <QByteArray>
#include <QList>
#include <QModelIndex>

class Look;
class LookGroup;
class LooksModel;
class QAction;
class QComboBox;
class QStandardItem;
class QStandardItemModel;
class Ui_LooksWidget;

class LooksWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit LooksWidget(QWidget* parent = nullptr);
    ~LooksWidget() override;

    void setLooksModel(LooksModel* model);
    void setOutputLooks(QList<LookGroup*> groups);
    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void postApply(QLMVParams*, LMVDetector*) override {}
    int strength() const;
    QModelIndex getCurrentLook();
    QList<LookGroup*> groups() const { return m_groups; }
    LooksModel* looksModel() const { return m_model; }

    Ui_LooksWidget* form() const { return ui; }

signals:
    void changed(bool moving);
    // A usage event for the window's metrics.
    void appEventGenerated(QByteArray category, QByteArray name);

public slots:
    void setStrength(int value, bool moving);
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void groupSelectionChanged(int index);
    void rowsInserted(QModelIndex parent, int row);
    void removeGroup(QModelIndex parent, int row);
    void changeCurrentLook();

private:
    void toggleLooksGroup(bool on);
    void loadLooksForCurrentGroup(LookGroup* group);
    void createGroup(QModelIndex index);
    void insertGroup(LookGroup* group, int row);
    void appendGroup(LookGroup* group);
    QStandardItem* createLookItem(Look* look);
    void lookRowChanged(int row);
    void radioToggled(bool checked);
    QStandardItemModel* groupListModel() const;
    QStandardItemModel* lookListModel() const;
    void replaceListModel(QComboBox* box);

    Ui_LooksWidget* ui;
    QList<LookGroup*> m_groups;
    LooksModel* m_model;
    QAction* m_showAction;
};
