// The metadata set window hears each change of a set as a change of that set's row: a new name,
// and fields added to it.
#include "../../UI/Keywords/tests/KeywordUiSupport.h"

#include "Keywords/CIptcData.h"
#include "Keywords/CIptcDataController.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CIptcDataSetModel.h"

#include <memory>

namespace {

// The key doubles as the path: "Headline" gets the internal path ";Headline", a top-level entry.
// The result is typed as QObject* because addIptcData() takes a list of those.
QObject* member(const QString& key)
{
    auto* m = new CIptcData(key, nullptr);
    m->setInternalPath(QLatin1Char(';') + key);
    return m;
}

// The manager owns the controller and the model; `sets` and `model` are borrowed from it and
// dangle once TearDown() resets it.
class IptcSetRows : public kwtest::UserFolder
{
protected:
    void SetUp() override
    {
        kwtest::UserFolder::SetUp();
        globals->mainWindow = nullptr;
        manager.reset(new CIptcDataManager);
        sets = manager->setController();
        model = manager->view()->iptcDataSetModel();
        ASSERT_TRUE(manager->dataController()->loadIptcData());
        ASSERT_TRUE(sets->addSets({new CIptcDataSet("Caption")}, -1));
        ASSERT_TRUE(sets->addSets({new CIptcDataSet("Rights")}, -1));
    }
    void TearDown() override
    {
        // Reverse order of SetUp(): the manager goes while the user folder and globals it was
        // built on still stand.
        manager.reset();
        kwtest::UserFolder::TearDown();
    }
    // The first rows of the data changes the model announces while it lives.
    struct Heard {
        explicit Heard(QAbstractItemModel* model)
            : connection(QObject::connect(model, &QAbstractItemModel::dataChanged,
                                          [this](const QModelIndex& from, const QModelIndex&) { rows << from; }))
        {
        }
        // The lambda holds `this`, so the connection must not outlive the object; the model does.
        ~Heard() { QObject::disconnect(connection); }
        // Declared before `connection`, so the list exists before the first notice can be appended
        // to it.
        QList<QModelIndex> rows;
        QMetaObject::Connection connection;
    };

    std::unique_ptr<CIptcDataManager> manager;
    CIptcDataSetController* sets = nullptr;
    CIptcDataSetModel* model = nullptr;
};

} // namespace

TEST_F(IptcSetRows, ARenamedSetOrOneGivenFieldsChangesItsOwnRow)
{
    CIptcDataSet* rights = sets->findSet("Rights");
    ASSERT_NE(rights, nullptr);
    // Taken once and compared after the rename, so the test also relies on the set keeping its
    // row.
    const QModelIndex row = model->createModelIndex(rights, nullptr);
    ASSERT_TRUE(row.isValid());
    {
        Heard heard(model);
        sets->setItemName(rights, QStringLiteral("Legal"));
        EXPECT_TRUE(heard.rows.contains(row));
        EXPECT_EQ(model->data(row).toString(), QStringLiteral("Legal"));
    }
    {
        // A fresh listener: the notice from the rename above cannot satisfy this check.
        Heard heard(model);
        ASSERT_TRUE(sets->addIptcData({member("Headline")}, rights, -1));
        EXPECT_TRUE(heard.rows.contains(row));
        EXPECT_FALSE(heard.rows.contains(model->createModelIndex(sets->findSet("Caption"), nullptr)))
            << "the other set's row is left alone";
    }
}
