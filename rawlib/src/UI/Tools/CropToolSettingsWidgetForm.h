/*
 * Builds the controls of a fixed-width panel and lays them out on a five-column grid, then fills
 * in their texts. One call creates everything as children of the widget passed in, links the tab
 * order and finishes by setting the translated texts, which may be set again later because that
 * step creates nothing. No signals are connected here: the class that inherits the form does that
 * and reaches the controls through the public pointers. Those pointers hold no valid address until
 * the set-up call has run.
 */
#pragma once
// The crop panel's form: enable box and fit button, the preset list with its add button, the
// width and height fields with swap, units and lock, and the Done button.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

// Plain pointers suffice because Qt owns the objects: the controls are children of the panel, and
// the layouts and the spacer belong to the grid. Nothing here may be deleted by hand while the
// panel lives.
class Ui_CropToolSettingsWidget
{
public:
    QGridLayout* gridLayout;
    QCheckBox* cropenable_check;
    QPushButton* cropfit_button;
    QComboBox* croppresets_combo;
    QPushButton* cropsavepreset_button;
    QDoubleSpinBox* cropwidth_edit;
    QPushButton* cropswap_button;
    QDoubleSpinBox* cropheight_edit;
    QComboBox* units_combo;
    QPushButton* croplockaspect_button;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* spacer;
    QPushButton* doneButton;

    void setupUi(QWidget* w)
    {
        if (w->objectName().isEmpty())
            w->setObjectName(QStringLiteral("CropToolSettingsWidget"));
        w->resize(300, 114);
        w->setMinimumSize(300, 84);
        w->setMaximumWidth(300);
        w->setFocusPolicy(Qt::NoFocus);
        gridLayout = new QGridLayout(w);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(3);
        gridLayout->setContentsMargins(5, 5, 5, 5);
        // The layout sets the panel's minimum size from what its contents need, so the controls
        // cannot be squeezed below their own minimum sizes.
        gridLayout->setSizeConstraint(QLayout::SetMinimumSize);

        cropenable_check = new QCheckBox(w);
        cropenable_check->setObjectName(QStringLiteral("cropenable_check"));
        cropenable_check->setMinimumWidth(161);
        cropenable_check->setFocusPolicy(Qt::TabFocus);
        gridLayout->addWidget(cropenable_check, 0, 0, 1, 3);

        cropfit_button = new QPushButton(w);
        cropfit_button->setObjectName(QStringLiteral("cropfit_button"));
        cropfit_button->setMinimumSize(70, 22);
        cropfit_button->setMaximumHeight(22);
        cropfit_button->setFocusPolicy(Qt::TabFocus);
        gridLayout->addWidget(cropfit_button, 0, 3);

        croppresets_combo = new QComboBox(w);
        croppresets_combo->setObjectName(QStringLiteral("croppresets_combo"));
        croppresets_combo->setMinimumSize(225, 22);
        // This policy governs text typed into an editable combo. Rows added with addItem still go
        // to the end, which saveCropPreset relies on when it selects the last row.
        croppresets_combo->setInsertPolicy(QComboBox::InsertAlphabetically);
        gridLayout->addWidget(croppresets_combo, 1, 0, 1, 4);

        cropsavepreset_button = new QPushButton(w);
        cropsavepreset_button->setObjectName(QStringLiteral("cropsavepreset_button"));
        cropsavepreset_button->setFlat(true);
        cropsavepreset_button->setFixedSize(22, 22);
        cropsavepreset_button->setFocusPolicy(Qt::NoFocus);
        gridLayout->addWidget(cropsavepreset_button, 1, 4);

        // Width and height share this builder so that they cannot drift apart. Decimals and step
        // are only starting values: the panel changes them when it switches between aspect and
        // pixels.
        auto field = [w](const char* name) {
            auto* e = new QDoubleSpinBox(w);
            e->setObjectName(QLatin1String(name));
            e->setButtonSymbols(QAbstractSpinBox::NoButtons);
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            e->setCursor(Qt::IBeamCursor);
            e->setFocusPolicy(Qt::WheelFocus);
            e->setAcceptDrops(true);
            e->setFixedWidth(50);
            e->setMinimumHeight(20);
            // Qt clamps values to this range, so setting 0 shows 1, and neither field can supply a
            // zero divisor for a ratio.
            e->setRange(1, 32766);
            e->setSingleStep(10);
            return e;
        };
        cropwidth_edit = field("cropwidth_edit");
        gridLayout->addWidget(cropwidth_edit, 2, 0);

        cropswap_button = new QPushButton(w);
        cropswap_button->setObjectName(QStringLiteral("cropswap_button"));
        cropswap_button->setFlat(true);
        cropswap_button->setFixedSize(22, 22);
        cropswap_button->setFocusPolicy(Qt::TabFocus);
        gridLayout->addWidget(cropswap_button, 2, 1);

        cropheight_edit = field("cropheight_edit");
        gridLayout->addWidget(cropheight_edit, 2, 2);

        units_combo = new QComboBox(w);
        units_combo->setObjectName(QStringLiteral("units_combo"));
        // The two rows are added without text because retranslateUi names them by index, and
        // setItemText on a missing row does nothing. Their order is a contract: row 0 is aspect,
        // row 1 is pixels, and settingsChanged selects them by number.
        units_combo->addItem(QString());
        units_combo->addItem(QString());
        units_combo->setMinimumSize(60, 22);
        units_combo->setMaxCount(3);
        units_combo->setMaxVisibleItems(3);
        units_combo->setMinimumContentsLength(3);
        units_combo->setFrame(true);
        gridLayout->addWidget(units_combo, 2, 3);

        croplockaspect_button = new QPushButton(w);
        croplockaspect_button->setObjectName(QStringLiteral("croplockaspect_button"));
        croplockaspect_button->setFlat(true);
        // Without this the button would have no lasting state: toggled would not fire and
        // isChecked would stay false.
        croplockaspect_button->setCheckable(true);
        croplockaspect_button->setFixedSize(22, 22);
        croplockaspect_button->setIconSize(QSize(22, 22));
        croplockaspect_button->setFocusPolicy(Qt::TabFocus);
        gridLayout->addWidget(croplockaspect_button, 2, 4);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        // The expanding spacer takes the spare width and so pushes the Done button to the right
        // edge.
        spacer = new QSpacerItem(125, 15, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(spacer);
        doneButton = new QPushButton(w);
        doneButton->setObjectName(QStringLiteral("doneButton"));
        doneButton->setDefault(true);
        doneButton->setAutoDefault(true);
        doneButton->setMinimumHeight(22);
        horizontalLayout->addWidget(doneButton);
        gridLayout->addLayout(horizontalLayout, 3, 0, 1, 5);

        // Each call places its second control after its first, so the chain must be built in this
        // order. Fit comes last although it sits in the top row, and the add button is left out
        // because it takes no focus.
        QWidget::setTabOrder(cropenable_check, croppresets_combo);
        QWidget::setTabOrder(croppresets_combo, cropwidth_edit);
        QWidget::setTabOrder(cropwidth_edit, cropswap_button);
        QWidget::setTabOrder(cropswap_button, cropheight_edit);
        QWidget::setTabOrder(cropheight_edit, units_combo);
        QWidget::setTabOrder(units_combo, croplockaspect_button);
        QWidget::setTabOrder(croplockaspect_button, cropfit_button);
        // Comes last because it dereferences the controls created above and needs both unit rows.
        retranslateUi(w);
    }

    void retranslateUi(QWidget* w)
    {
        // The context string is part of the lookup key in the translation files; changing it would
        // leave the panel untranslated.
        auto tr = [](const char* s) { return QApplication::translate("CropToolSettingsWidget", s); };
        w->setWindowTitle(tr("Crop Tool"));
        cropenable_check->setText(tr("Enable Crop"));
        cropfit_button->setText(tr("Fit"));
        cropfit_button->setToolTip(tr("Fit the crop to the maximum size"));
        croppresets_combo->setToolTip(tr("Select a crop preset"));
        cropsavepreset_button->setToolTip(tr("Add the current crop as a preset"));
        cropswap_button->setToolTip(tr("Switch height and width"));
        units_combo->setItemText(0, tr("Aspect"));
        units_combo->setItemText(1, tr("Pixels"));
        units_combo->setToolTip(tr("Crop mode"));
        croplockaspect_button->setToolTip(tr("Lock height and width aspect ratio"));
        doneButton->setText(tr("Done"));
    }
};

namespace Ui {
// Adds nothing to its base; it only provides the name under Ui from which the panel inherits.
class CropToolSettingsWidget : public Ui_CropToolSettingsWidget
{
};
}
