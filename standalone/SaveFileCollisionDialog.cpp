/*
 * Shows a clash to the user and turns the button pressed into the dialog's result code. The form
 * is filled with a free name as a suggestion, and Change name accepts a name just when nothing
 * lies there yet; otherwise the dialog stays open with an error. An accepted name leaves through a
 * signal sent before the dialog ends, so a caller must connect before exec(). The static name
 * checks look at the disk alone and need no dialog, which lets the save task share them.
 */
#include "SaveFileCollisionDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <sys/stat.h>

// Holds plain pointers that are unset until setupUi has run. The widgets are children of the
// dialog, which deletes them.
class Ui_SaveFileCollisionDialog {
public:
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QLabel* conflictingFileName;
    QLabel* label_3;
    QLineEdit* newNameLineEdit;
    QLabel* conflictingFileErrorMessage;
    QHBoxLayout* horizontalLayout;
    QPushButton* cancelButton;
    QPushButton* replaceExistingButton;
    QPushButton* changeNameButton;
    QPushButton* keepBothButton;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName("SaveFileCollisionDialog");
        dialog->resize(484, 193);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName("verticalLayout_2");
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName("verticalLayout");
        label = new QLabel(dialog);
        label->setObjectName("label");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet("font-size: 13px");
        conflictingFileName = new QLabel(dialog);
        conflictingFileName->setObjectName("conflictingFileName");
        conflictingFileName->setAlignment(Qt::AlignCenter);
        label_3 = new QLabel(dialog);
        label_3->setObjectName("label_3");
        label_3->setAlignment(Qt::AlignCenter);
        label_3->setWordWrap(true);
        newNameLineEdit = new QLineEdit(dialog);
        newNameLineEdit->setObjectName("newNameLineEdit");
        conflictingFileErrorMessage = new QLabel(dialog);
        conflictingFileErrorMessage->setObjectName("conflictingFileErrorMessage");
        conflictingFileErrorMessage->setAlignment(Qt::AlignCenter);
        conflictingFileErrorMessage->setStyleSheet("color: red");
        // The casts give the list one element type, which the loop needs to deduce it. The order
        // is the order on screen, top to bottom.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(conflictingFileName),
                           static_cast<QWidget*>(label_3), static_cast<QWidget*>(newNameLineEdit),
                           static_cast<QWidget*>(conflictingFileErrorMessage)})
            verticalLayout->addWidget(w);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName("horizontalLayout");
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName("cancelButton");
        replaceExistingButton = new QPushButton(dialog);
        replaceExistingButton->setObjectName("replaceExistingButton");
        changeNameButton = new QPushButton(dialog);
        changeNameButton->setObjectName("changeNameButton");
        // Enter in the name field therefore means Change name, not Overwrite.
        changeNameButton->setDefault(true);
        keepBothButton = new QPushButton(dialog);
        keepBothButton->setObjectName("keepBothButton");
        for (QPushButton* b : {cancelButton, replaceExistingButton, changeNameButton, keepBothButton})
            horizontalLayout->addWidget(b);
        verticalLayout->addLayout(horizontalLayout);
        verticalLayout_2->addLayout(verticalLayout);

        // This class is no QObject and has no tr() of its own, so the texts are looked up under
        // the dialog's class name.
        auto tr = [](const char* text) { return QCoreApplication::translate("SaveFileCollisionDialog", text); };
        dialog->setWindowTitle(tr("Files already exist"));
        label->setText(tr("This file already exist in the folder you are saving to:"));
        label_3->setText(tr("You can either cancel saving, choose to replace the existing file or change the name "
                            "of the file being saved."));
        conflictingFileErrorMessage->setText(
            tr("The file name you specified already exists. Please choose a different one."));
        cancelButton->setText(tr("Cancel"));
        replaceExistingButton->setText(tr("Overwrite"));
        changeNameButton->setText(tr("Change name"));
        keepBothButton->setText(tr("Keep both"));
    }
};

SaveFileCollisionDialog::SaveFileCollisionDialog(const QString& path, QWidget* parent)
    : QDialog(parent), m_path(path), ui(new Ui_SaveFileCollisionDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Hidden until changeName refuses a name.
    ui->conflictingFileErrorMessage->hide();
    // The suggestion is a stem without extension, because changeName appends the original one.
    ui->newNameLineEdit->setText(uniqueName(QFileInfo(path)));
    ui->conflictingFileName->setText(QFileInfo(path).fileName());
    // The numbers passed to done() here and in changeName are what the save task's
    // handleCollisionDialogResult tells apart; change them together.
    connect(ui->cancelButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui->keepBothButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->replaceExistingButton, &QPushButton::clicked, this, [this] { done(3); });
    connect(ui->changeNameButton, &QPushButton::clicked, this, [this] { changeName(); });
    // Without the resource the sheet is empty and the dialog keeps the plain look.
    QFile style(QStringLiteral(":/Style/dialog-styles.css"));
    setStyleSheet(style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString());
    // Barring slashes keeps the typed name inside the original folder, since changeName joins it
    // to the folder as text.
    ui->newNameLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"([^\\/?*<>":]*)"), this));
}

SaveFileCollisionDialog::~SaveFileCollisionDialog()
{
    // Frees just the holder of the pointers; the widgets go with the dialog.
    delete ui;
}

// For "/p/a.jpg" with "a-1.jpg" present it returns "a-2". Names planned by a running save are not
// known here, so the save task checks the chosen name again.
QString SaveFileCollisionDialog::uniqueName(QFileInfo file)
{
    // The number is appended, not put in with arg(): a "%1" in the photograph's own name stays.
    const QString stem = file.completeBaseName() + "-";
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        const QString candidate = file.path() + "/" + name + "." + file.suffix();
        if (!nameIsTaken(candidate))
            return name;
    }
}

bool SaveFileCollisionDialog::fileNameIsValid(QString path) { return !nameIsTaken(path); }

// A save renames its picture over the name: whatever lies there would be replaced.
bool SaveFileCollisionDialog::nameIsTaken(const QString& path)
{
    struct stat st;
    // lstat looks at a link itself and does not follow it, so a link whose target is gone still
    // counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void SaveFileCollisionDialog::changeName()
{
    // The user edits the stem alone: "b" typed for "/p/a.jpg" gives "/p/b.jpg", so the file type
    // cannot be changed here.
    const QString path = QFileInfo(m_path).absolutePath() + "/" + ui->newNameLineEdit->text() +
                         QString(".%1").arg(QFileInfo(m_path).suffix());
    if (fileNameIsValid(path)) {
        // The signal goes first: done() ends exec(), and the caller then reads the name it
        // received.
        emit requestChangeName(path);
        done(2);
    } else {
        ui->conflictingFileErrorMessage->show();
    }
}
