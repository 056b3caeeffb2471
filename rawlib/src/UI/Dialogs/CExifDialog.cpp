/*
 * Runs a modal list of metadata properties and returns the internal names of the rows the user
 * accepts. The library's table is turned into records of name, label and group, the records into
 * labels for a string list model, and the chosen labels back into names through a map. The model
 * holds nothing but labels, so the label is the one link between a row and its property.
 */
#include "UI/Dialogs/CExifDialog.h"

#include "Keywords/IptcDataDisplay.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

void Ui_ExifDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ExifDialog"));
    dialog->resize(249, 202);
    dialog->setModal(true);
    vboxLayout = new QVBoxLayout(dialog);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout1 = new QVBoxLayout();
    vboxLayout1->setObjectName(QStringLiteral("vboxLayout1"));
    listView = new QListView(dialog);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vboxLayout1->addWidget(listView);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    vboxLayout1->addWidget(buttonBox);
    vboxLayout->addLayout(vboxLayout1);
    retranslateUi(dialog);
    QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
    QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));
}

void Ui_ExifDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("ExifDialog", "Metadata"));
}

CExifDialog::CExifDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setWindowTitle(QCoreApplication::translate("ExifDialog", "Metadata"));
    setupUi(this);
    // setupUi() must have run before: it creates the listView that takes the model.
    m_model = new QStringListModel(this);
    listView->setModel(m_model);
}

QStringList CExifDialog::getExifProperties()
{
    IptcDataDisplay display;
    QList<Property> properties;
    for (const QString& name : display.properties()) {
        QString shown = display.getDisplayName(name);
        // The library's table calls the exposure program "Exposure Mode" too: under one label
        // the later row would answer for both, and the program could never be picked.
        if (name == QLatin1String("TIFFTAG_EXPOSUREPROGRAM"))
            shown = QCoreApplication::translate("ExifDialog", "Exposure Program");
        properties.append({name, shown, display.getGroupName(name)});
    }
    return pick(properties);
}

QStringList CExifDialog::pick(const QList<Property>& properties)
{
    QStringList labels;
    QMap<QString, QString> names;
    for (const Property& p : properties) {
        // A property without a display name is listed by its internal name; group "EXIF" and label
        // "Aperture" give "EXIF:Aperture".
        QString label = p.displayName.isEmpty() ? p.name : p.displayName;
        if (!p.group.isEmpty())
            label = p.group + QLatin1Char(':') + label;
        labels.append(label);
        // Two properties with one label leave two rows but one map entry, and the later name wins.
        names.insert(label, p.name);
    }
    m_model->setStringList(labels);
    // Sorting moves the rows away from the order of properties, so a choice is looked up by its
    // label and not by its row number.
    m_model->sort(0, Qt::AscendingOrder);
    QStringList result;
    // Cancelling gives an empty list, as does accepting with nothing selected.
    if (exec() != QDialog::Accepted)
        return result;
    for (const QModelIndex& index : listView->selectionModel()->selectedIndexes())
        result.append(names.value(m_model->data(index, Qt::DisplayRole).toString()));
    return result;
}
