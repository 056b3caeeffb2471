/*
 * Builds the form for one crop preset and edits it in a private copy. The caller hands a record to
 * cropSettings(CropSettings*), which copies it into m_record and lets init fill the widgets. While
 * the dialog is open the widgets hold the edits, and OKClicked writes them back into m_record,
 * where the caller reads them through the other cropSettings. Cancelling leaves m_record as it was
 * handed in. The unit radios change how many decimals the two size boxes show, not the numbers in
 * them.
 */
#include "UI/Tools/CropEditDialog.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
// Shows a chosen number of decimals but keeps the value's own digits, so switching between
// aspect and pixels changes only what is shown.
class SizeSpinBox : public QDoubleSpinBox
{
public:
    // QDoubleSpinBox rounds its stored value to its decimals, so the base stays at 6 whatever is
    // shown; with 2, a width of 1.333333 would be cut to 1.33 for good.
    explicit SizeSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { QDoubleSpinBox::setDecimals(6); }
    void showDecimals(int n)
    {
        m_shown = n;
        setValue(value());  // shows the value again with the new decimals
    }
    // With m_shown at 2 a value of 1.333333 reads 1.33, with 0 it reads 1, in the number format of
    // the box's locale.
    QString textFromValue(double v) const override { return locale().toString(v, 'f', m_shown); }

private:
    int m_shown = 0;
};

// The cast is unchecked, so box must be a SizeSpinBox; both size boxes are, because setupUi makes
// them with its spin helper.
void showDecimals(QDoubleSpinBox* box, int n) { static_cast<SizeSpinBox*>(box)->showDecimals(n); }
} // namespace

void Ui_CropEditDialog::setupUi(QDialog* dialog)
{
    // The constructor may already have set a name, which is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CropEditDialog"));
    dialog->resize(304, 165);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    auto label = [dialog](const char* name) {
        auto* l = new QLabel(dialog);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(false);
        return l;
    };
    // The range clamps what init sets later: a new record's width of 0 shows as 1, and OKClicked
    // then stores 1.
    auto spin = [dialog](const char* name) {
        auto* s = new SizeSpinBox(dialog);
        s->setObjectName(QLatin1String(name));
        s->setRange(1, 100000);
        s->showDecimals(0);
        s->setValue(1);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return s;
    };
    m_labelLabel = label("m_labelLabel");
    gridLayout->addWidget(m_labelLabel, 0, 0);
    m_nameEdit = new QLineEdit(dialog);
    m_nameEdit->setObjectName(QStringLiteral("m_nameEdit"));
    gridLayout->addWidget(m_nameEdit, 0, 1, 1, 3);
    m_widthLabel = label("m_widthLabel");
    gridLayout->addWidget(m_widthLabel, 1, 0);
    m_widthSpinBox = spin("m_widthSpinBox");
    gridLayout->addWidget(m_widthSpinBox, 1, 1, 1, 2);
    m_heightLabel = label("m_heightLabel");
    gridLayout->addWidget(m_heightLabel, 2, 0);
    m_heightSpinBox = spin("m_heightSpinBox");
    gridLayout->addWidget(m_heightSpinBox, 2, 1, 1, 2);

    m_unitGroup = new QGroupBox(dialog);
    m_unitGroup->setObjectName(QStringLiteral("m_unitGroup"));
    m_unitGroup->setTitle(QString());
    m_unitGroup->setFlat(false);
    // The selector matches the object name set above, so renaming the group box brings its border
    // back.
    m_unitGroup->setStyleSheet(QStringLiteral("QGroupBox#m_unitGroup { border-width: 0px; }"));
    vboxLayout = new QVBoxLayout(m_unitGroup);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(3);
    vboxLayout->setContentsMargins(3, 3, 3, 3);
    // Radio buttons that share a parent exclude each other, so checking "pixels" unchecks
    // "aspect". That is why init needs to listen to m_aspectRadio alone.
    m_aspectRadio = new QRadioButton(m_unitGroup);
    m_aspectRadio->setObjectName(QStringLiteral("m_aspectRadio"));
    vboxLayout->addWidget(m_aspectRadio);
    m_pixelsRadio = new QRadioButton(m_unitGroup);
    m_pixelsRadio->setObjectName(QStringLiteral("m_pixelsRadio"));
    vboxLayout->addWidget(m_pixelsRadio);
    gridLayout->addWidget(m_unitGroup, 1, 3, 2, 1);
    gridLayout->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 3);

    // Made without a parent; addLayout below hands it to gridLayout, which then owns it.
    hboxLayout = new QHBoxLayout();
    hboxLayout->setObjectName(QStringLiteral("hboxLayout"));
    hboxLayout->setSpacing(6);
    hboxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_OKButton = new QPushButton(dialog);
    m_OKButton->setObjectName(QStringLiteral("m_OKButton"));
    hboxLayout->addWidget(m_OKButton);
    m_cancelButton = new QPushButton(dialog);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    hboxLayout->addWidget(m_cancelButton);
    gridLayout->addLayout(hboxLayout, 4, 0, 1, 4);

    QWidget::setTabOrder(m_nameEdit, m_aspectRadio);
    QWidget::setTabOrder(m_aspectRadio, m_pixelsRadio);
    QWidget::setTabOrder(m_pixelsRadio, m_cancelButton);
    // Runs after all widgets exist, because it dereferences their pointers.
    retranslateUi(dialog);
    QObject::connect(m_cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(m_OKButton, &QPushButton::clicked, dialog, &QDialog::accept);
}

// Touches texts and tool tips only, so it can run again after a language change without losing
// what the user entered.
void Ui_CropEditDialog::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* s) { return QApplication::translate("CropEditDialog", s); };
    dialog->setWindowTitle(tr("Crop Size"));
    m_labelLabel->setText(tr("Name"));
    m_nameEdit->setToolTip(tr("The name used for this Crop Preset."));
    m_widthLabel->setText(tr("Width"));
    m_heightLabel->setText(tr("Height"));
    m_aspectRadio->setText(tr("aspect"));
    m_aspectRadio->setToolTip(tr("The width and height are represented as an aspect ratio"));
    m_pixelsRadio->setText(tr("pixels"));
    m_pixelsRadio->setToolTip(tr("The width and height are specified as exact pixel sizes"));
    m_OKButton->setText(tr("OK"));
    m_cancelButton->setText(tr("Cancel"));
}

CropEditDialog::CropEditDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QLatin1String(name));
    setModal(modal);
    setupUi(this);
}

// Copies *s, so s must not be null and the caller's own object is never written; the edited result
// has to be fetched from the cropSettings that returns a pointer.
void CropEditDialog::cropSettings(CropSettings* s)
{
    m_record = *s;
    init();
}

void CropEditDialog::init()
{
    // Connected once, however often a record is handed in.
    connect(m_OKButton, &QPushButton::clicked, this, &CropEditDialog::OKClicked, Qt::UniqueConnection);
    connect(m_cancelButton, &QPushButton::clicked, this, &CropEditDialog::cancelClicked, Qt::UniqueConnection);
    connect(m_aspectRadio, &QRadioButton::toggled, this, &CropEditDialog::aspectPixelsToggled, Qt::UniqueConnection);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &CropEditDialog::nameEdited, Qt::UniqueConnection);
    // Filling the fields already fires some of the slots connected above, which is harmless since
    // they read only the widgets.
    m_nameEdit->setText(m_record.name);
    m_widthSpinBox->setValue(m_record.width);
    m_heightSpinBox->setValue(m_record.height);
    if (m_record.isAspect)
        m_aspectRadio->setChecked(true);
    else
        m_pixelsRadio->setChecked(true);
    // Both slots are called directly because the signals come only on a change: a pixel record
    // leaves the aspect radio unchecked as before, and an empty name leaves the edit empty, so
    // neither would fire.
    aspectPixelsToggled();
    nameEdited();
}

// The semicolon separates the fields of the text form: a preset named "a;b" would split into six
// fields, and CropSettings::fromString takes exactly five.
void CropEditDialog::nameEdited() { m_OKButton->setEnabled(!m_nameEdit->text().contains(QLatin1Char(';'))); }

void CropEditDialog::aspectPixelsToggled()
{
    const int decimals = m_aspectRadio->isChecked() ? 2 : 0;
    showDecimals(m_widthSpinBox, decimals);
    showDecimals(m_heightSpinBox, decimals);
}

// Rewrites all of m_record except dpi, which has no widget here and keeps the value it came with.
void CropEditDialog::OKClicked()
{
    m_record.name = m_nameEdit->text();
    m_record.width = m_widthSpinBox->value();
    m_record.height = m_heightSpinBox->value();
    m_record.isAspect = m_aspectRadio->isChecked();
    // Style repeats isAspect as a number, 0 for aspect and 1 for pixels, the same pairing that
    // fromString sets.
    m_record.style = m_record.isAspect ? 0 : 1;
    // A name must not stay empty: fromString skips empty parts, so such a line would come back
    // with four fields and be refused. Sizes 3 and 2 give "3 : 2" as an aspect; 1200 and 800 give
    // "1200x800" as pixels, where int() drops any fraction.
    if (m_record.name.isEmpty()) {
        if (m_record.isAspect)
            m_record.name = QStringLiteral("%1 : %2").arg(CropSettings::number(m_record.width),
                                                            CropSettings::number(m_record.height));
        else
            m_record.name = QStringLiteral("%1x%2")
                .arg(QString::number(int(m_record.width)), QString::number(int(m_record.height)));
    }
    accept();
}

void CropEditDialog::cancelClicked() { reject(); }
