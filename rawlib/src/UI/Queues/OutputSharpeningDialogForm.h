/*
 * Lays out three rows of label, slider and spin box, then the switch beside the buttons. The two
 * private helpers create the controls that differ only in name, range and start value; the radius
 * spin box is built by hand because it holds a decimal number. The start values equal the field
 * defaults of OutputSharpeningDialog, so the dialog opens consistent without a show call.
 */
#pragma once
// Form of the output sharpening dialog: amount, radius and threshold each as a slider with a spin
// box, the on/off switch and OK and Cancel. The radius slider counts tenths (1 to 30).

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

class Ui_OutputSharpeningDialog
{
public:
    QGridLayout* gridLayout;
    QLabel* label;
    QSlider* m_amountSlider;
    QSpinBox* m_amountSpin;
    // The label numbers do not follow the rows: label_3 names the radius row and label_2 the
    // threshold row.
    QLabel* label_3;
    QSlider* m_radiusSlider;
    QDoubleSpinBox* m_radiusSpin;
    QLabel* label_2;
    QSlider* m_thresholdSlider;
    QSpinBox* m_thresholdSpin;
    QCheckBox* m_enableCheck;
    QDialogButtonBox* buttonBox;

    // Call once, before any other use of the members, which are unset until then. An object name
    // the caller has already given the dialog is kept.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("OutputSharpeningDialog"));
        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        gridLayout->addWidget(label, 0, 0);
        m_amountSlider = slider(dialog, "m_amountSlider", 1, 500, 100);
        gridLayout->addWidget(m_amountSlider, 0, 1);
        m_amountSpin = spin(dialog, "m_amountSpin", 1, 500, 100);
        gridLayout->addWidget(m_amountSpin, 0, 2);

        label_3 = new QLabel(dialog);
        label_3->setObjectName(QStringLiteral("label_3"));
        gridLayout->addWidget(label_3, 1, 0);
        m_radiusSlider = slider(dialog, "m_radiusSlider", 1, 30, 8);
        gridLayout->addWidget(m_radiusSlider, 1, 1);
        m_radiusSpin = new QDoubleSpinBox(dialog);
        m_radiusSpin->setObjectName(QStringLiteral("m_radiusSpin"));
        m_radiusSpin->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        m_radiusSpin->setDecimals(1);
        // The spin box reaches further than the slider at both ends. It accepts 0.0, where the
        // slider stays at 1 (a radius of 0.1), and as no maximum is set, Qt's default applies,
        // which lies above the slider's 3.0.
        m_radiusSpin->setMinimum(0.0);
        m_radiusSpin->setSingleStep(0.1);
        m_radiusSpin->setValue(0.8);
        gridLayout->addWidget(m_radiusSpin, 1, 2);

        label_2 = new QLabel(dialog);
        label_2->setObjectName(QStringLiteral("label_2"));
        gridLayout->addWidget(label_2, 2, 0);
        m_thresholdSlider = slider(dialog, "m_thresholdSlider", 0, 128, 0);
        gridLayout->addWidget(m_thresholdSlider, 2, 1);
        m_thresholdSpin = spin(dialog, "m_thresholdSpin", 0, 128, 0);
        gridLayout->addWidget(m_thresholdSpin, 2, 2);

        m_enableCheck = new QCheckBox(dialog);
        m_enableCheck->setObjectName(QStringLiteral("m_enableCheck"));
        m_enableCheck->setChecked(false);
        gridLayout->addWidget(m_enableCheck, 3, 0);
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        gridLayout->addWidget(buttonBox, 3, 1, 1, 2);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // Connecting last matters here. If the slots were live earlier, the start value of
        // m_amountSlider would lead through setAmount to showAmount, which uses m_amountSpin
        // before it exists.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets texts only, so it can run again after a language change without disturbing the values.
    void retranslateUi(QDialog* dialog)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("OutputSharpeningDialog", text); };
        dialog->setWindowTitle(tr("Output Sharpening"));
        label->setText(tr("Amount"));
        label->setToolTip(tr("Unsharp Mask amount"));
        m_amountSlider->setToolTip(tr("Unsharp Mask amount"));
        m_amountSpin->setToolTip(tr("Unsharp Mask amount"));
        label_3->setText(tr("Radius"));
        label_3->setToolTip(tr("Unsharp Mask radius"));
        m_radiusSlider->setToolTip(tr("Unsharp Mask radius"));
        m_radiusSpin->setToolTip(tr("Unsharp Mask radius"));
        label_2->setText(tr("Threshold"));
        label_2->setToolTip(tr("Unsharp Mask threshold"));
        m_thresholdSlider->setToolTip(tr("Unsharp Mask threshold"));
        m_thresholdSpin->setToolTip(tr("Unsharp Mask threshold"));
        m_enableCheck->setText(tr("Enable"));
        m_enableCheck->setToolTip(tr("Apply Output Sharpening"));
    }

private:
    // The name has to equal the member's name, since connectSlotsByName looks for
    // on_name_valueChanged. The range is set before the value because a new slider ends at 99 and
    // would cut the amount's start value of 100 to 99.
    static QSlider* slider(QDialog* dialog, const char* name, int min, int max, int value)
    {
        auto* s = new QSlider(dialog);
        s->setObjectName(QLatin1String(name));
        s->setOrientation(Qt::Horizontal);
        s->setRange(min, max);
        s->setValue(value);
        return s;
    }
    // Same order as in slider, for the same reason: a new QSpinBox also ends at 99.
    static QSpinBox* spin(QDialog* dialog, const char* name, int min, int max, int value)
    {
        auto* s = new QSpinBox(dialog);
        s->setObjectName(QLatin1String(name));
        s->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        s->setRange(min, max);
        s->setValue(value);
        return s;
    }
};
