/*
 * Lets the user type a width and a height and offers their quotient as the crop ratio. Each edit
 * of a field runs the validation again, which switches OK on or off.
 */
#include "CropCustomRatioDialog.h"

#include "ui_CropCustomRatioDialog.h"

#include <QDoubleValidator>
#include <QPushButton>

#include <limits>

CropCustomAspectRatioDialog::CropCustomAspectRatioDialog(QWidget* parent)
    : QDialog(parent), m_ui(new Ui::CropCustomAspectRatioDialog),
      m_validator(new QDoubleValidator(0.00001, std::numeric_limits<double>::infinity(), 5, this))
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // No edit has run the validation yet, so OK starts off; setupUi() must come first because it
    // creates the button.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    m_ui->aspectRatioWidthLineEdit->setValidator(m_validator);
    m_ui->aspectRatioHeightLineEdit->setValidator(m_validator);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->aspectRatioWidthLineEdit, &QLineEdit::textChanged, this, &CropCustomAspectRatioDialog::updateOkButton);
    connect(m_ui->aspectRatioHeightLineEdit, &QLineEdit::textChanged, this,
            &CropCustomAspectRatioDialog::updateOkButton);
}

CropCustomAspectRatioDialog::~CropCustomAspectRatioDialog()
{
    delete m_ui;
}

void CropCustomAspectRatioDialog::updateOkButton()
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(validateInputs());
}

bool CropCustomAspectRatioDialog::validateInputs() const
{
    for (QLineEdit* field : {m_ui->aspectRatioWidthLineEdit, m_ui->aspectRatioHeightLineEdit}) {
        QString text = field->text();
        int pos = 0;
        // A line edit also lets through text that is only on its way to a number, such as an empty
        // field, so Acceptable is asked for here.
        if (m_validator->validate(text, pos) != QValidator::Acceptable)
            return false;
    }
    // Two acceptable fields can still miss the range: 1 by 200 gives 0.005. The fields must be
    // checked first, since aspectRatio() answers 1.0 for unreadable text and that would pass.
    const double ratio = aspectRatio();
    return ratio >= 0.01 && ratio <= 999.9;
}

double CropCustomAspectRatioDialog::aspectRatio() const
{
    // Read with the validator's locale, so that "1,5" accepted in a German locale is 1.5.
    const QLocale locale = m_validator->locale();
    bool widthOk = false, heightOk = false;
    const double width = locale.toDouble(m_ui->aspectRatioWidthLineEdit->text(), &widthOk);
    const double height = locale.toDouble(m_ui->aspectRatioHeightLineEdit->text(), &heightOk);
    if (!widthOk || !heightOk)
        return 1.0;
    return width / height;
}
