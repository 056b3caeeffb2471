// The form of the background-balancing panel: the header, the body with the target choice, the
// exposure and deviation pair and the apply buttons, and the halo section with the background and
// foreground percentages. Each slider and its spin box set each other.
#pragma once

#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

// A plain holder of pointers that are unset until setupUi has run. The widgets belong to their Qt
// parents, so deleting this object frees none of them.
class Ui_JobPostprocessingWidget {
public:
    QVBoxLayout* mainLayout;
    QGroupBox* content;
    QFrame* frame;
    QRadioButton* jobPostprocessingRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    // This frame and groupBox1 obey the same two controls: showButton shows or hides them, the
    // header radio button enables them.
    QFrame* groupBox;
    QGridLayout* bodyLayout;
    QLabel* mainLabel;
    QLabel* applied_label;
    QRadioButton* btnToAverage;
    QRadioButton* btnToCurrent;
    QGroupBox* topGroup;
    QGridLayout* topLayout;
    QLabel* label_5;
    QSlider* expoSlider;
    QSpinBox* expoSpinBox;
    QLabel* label_4;
    QSlider* deviationSlider;
    QSpinBox* deviationSpinBox;
    QPushButton* SyncAllBGButton;
    QPushButton* UnSyncAllBGButton;
    // Stands for the current image, unlike the two buttons above it, which act on the whole job.
    QCheckBox* BGEnablecheckBox;
    QFrame* groupBox1;
    QGridLayout* haloLayout;
    QLabel* label_3;
    QToolButton* showHaloControls;
    QGroupBox* BGImagegroupBox;
    QGridLayout* bgImageLayout;
    QLabel* label_param_1;
    QSlider* BGSlider;
    QSpinBox* BGSpinBox;
    QLabel* label_param_2;
    QSlider* FGSlider;
    QSpinBox* FGSpinBox;

    // Builds the tree once, for a widget that already has its slots: first the widgets, then the
    // texts, then the connections, and last the slots found by name. Starting values set on the
    // way therefore reach no panel slot.
    void setupUi(QWidget* widget)
    {
        using panelform::named;
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("JobPostprocessingWidget"));
        widget->resize(305, 330);
        mainLayout = named(new QVBoxLayout(widget), "verticalLayout");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        panelform::Header h = panelform::buildHeader(widget, mainLayout, "jobPostprocessingRadioButton", QString());
        content = h.content;
        content->setFlat(false);
        frame = h.frame;
        jobPostprocessingRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;
        showButton->setFixedHeight(20);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));

        // The arrow buttons are left out, which leaves the 30 pixels to the number; the keyboard
        // and the paired slider still change it.
        const auto spin = [](QWidget* parent, const char* name, int min, int max) {
            auto* s = named(new QSpinBox(parent), name);
            s->setRange(min, max);
            s->setFrame(false);
            s->setButtonSymbols(QAbstractSpinBox::NoButtons);
            s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            s->setMaximumWidth(30);
            return s;
        };
        const auto bar = [](QWidget* parent, const char* name, int min, int max) {
            auto* s = named(new QSlider(Qt::Horizontal, parent), name);
            s->setRange(min, max);
            return s;
        };

        groupBox = named(new QFrame(content), "groupBox");
        // Starts disabled; the connection to the header switch below enables it when the switch is
        // first turned on.
        groupBox->setEnabled(false);
        bodyLayout = named(new QGridLayout(groupBox), "gridLayout");
        bodyLayout->setContentsMargins(12, 4, 0, 4);
        mainLabel = named(new QLabel(groupBox), "mainLabel");
        mainLabel->setWordWrap(true);
        mainLabel->setIndent(8);
        mainLabel->setOpenExternalLinks(true);
        applied_label = named(new QLabel(groupBox), "applied_label");
        applied_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        applied_label->setEnabled(false);
        bodyLayout->addWidget(mainLabel, 3, 0);
        bodyLayout->addWidget(applied_label, 3, 1);
        btnToAverage = named(new QRadioButton(groupBox), "btnToAverage");
        // The two targets exclude each other because they are radio buttons with the same parent,
        // so the panel needs to test only this one. The job average is the starting choice.
        btnToAverage->setChecked(true);
        btnToCurrent = named(new QRadioButton(groupBox), "btnToCurrent");
        bodyLayout->addWidget(btnToAverage, 6, 0);
        bodyLayout->addWidget(btnToCurrent, 6, 1);
        topGroup = named(new QGroupBox(groupBox), "topGroup");
        topGroup->setFlat(true);
        topLayout = named(new QGridLayout(topGroup), "gridLayout_2");
        label_5 = named(new QLabel(topGroup), "label_5");
        label_5->setMinimumWidth(80);
        expoSlider = bar(topGroup, "expoSlider", -25, 25);
        expoSpinBox = spin(topGroup, "expoSpinBox", -25, 25);
        topLayout->addWidget(label_5, 0, 0);
        topLayout->addWidget(expoSlider, 0, 1);
        topLayout->addWidget(expoSpinBox, 0, 2);
        label_4 = named(new QLabel(topGroup), "label_4");
        deviationSlider = bar(topGroup, "deviationSlider", 0, 20);
        // The box accepts numbers up to 99 though the slider ends at 20; the connections below
        // bring larger entries back to 20.
        deviationSpinBox = spin(topGroup, "deviationSpinBox", 0, 99);
        topLayout->addWidget(label_4, 1, 0);
        topLayout->addWidget(deviationSlider, 1, 1);
        topLayout->addWidget(deviationSpinBox, 1, 2);
        bodyLayout->addWidget(topGroup, 8, 0, 1, 2);
        SyncAllBGButton = named(new QPushButton(groupBox), "SyncAllBGButton");
        UnSyncAllBGButton = named(new QPushButton(groupBox), "UnSyncAllBGButton");
        UnSyncAllBGButton->setProperty("buttonType", QStringLiteral("tertiary"));
        UnSyncAllBGButton->setProperty("color", QStringLiteral("red"));
        // Nothing is applied at the start, so there is nothing to disable; the apply slot enables
        // this button.
        UnSyncAllBGButton->setEnabled(false);
        bodyLayout->addWidget(SyncAllBGButton, 9, 0);
        bodyLayout->addWidget(UnSyncAllBGButton, 9, 1);
        BGEnablecheckBox = named(new QCheckBox(groupBox), "BGEnablecheckBox");
        BGEnablecheckBox->setStyleSheet(QStringLiteral("margin-top:4px"));
        bodyLayout->addWidget(BGEnablecheckBox, 10, 0, 1, 2);
        h.contentLayout->addWidget(groupBox);

        groupBox1 = named(new QFrame(content), "groupBox1");
        groupBox1->setEnabled(false);
        haloLayout = named(new QGridLayout(groupBox1), "gridLayout_3");
        haloLayout->setContentsMargins(12, 4, 0, 4);
        label_3 = named(new QLabel(groupBox1), "label_3");
        showHaloControls = named(new QToolButton(groupBox1), "showHaloControls");
        showHaloControls->setCheckable(true);
        // A starting state only: the panel's constructor sets the button and its arrow again from
        // the saved setting.
        showHaloControls->setChecked(true);
        showHaloControls->setArrowType(Qt::DownArrow);
        showHaloControls->setFixedSize(13, 20);
        showHaloControls->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        haloLayout->addWidget(label_3, 0, 0);
        haloLayout->addWidget(showHaloControls, 0, 1, Qt::AlignRight);
        BGImagegroupBox = named(new QGroupBox(groupBox1), "BGImagegroupBox");
        BGImagegroupBox->setFlat(true);
        // Stays closed until balancing has been applied: the apply slot enables the box and the
        // disable slot closes it again.
        BGImagegroupBox->setEnabled(false);
        BGImagegroupBox->setToolTip(QString());
        bgImageLayout = named(new QGridLayout(BGImagegroupBox), "gridLayout_4");
        label_param_1 = named(new QLabel(BGImagegroupBox), "label_param_1");
        label_param_1->setFixedWidth(80);
        BGSlider = bar(BGImagegroupBox, "BGSlider", 0, 100);
        BGSlider->setMinimumWidth(100);
        // Slider and box are not connected yet, so 100 is given to both. The foreground pair below
        // keeps its default of 0.
        BGSlider->setValue(100);
        BGSpinBox = spin(BGImagegroupBox, "BGSpinBox", 0, 100);
        BGSpinBox->setValue(100);
        label_param_2 = named(new QLabel(BGImagegroupBox), "label_param_2");
        label_param_2->setFixedWidth(80);
        FGSlider = bar(BGImagegroupBox, "FGSlider", 0, 100);
        FGSlider->setMinimumWidth(100);
        FGSpinBox = spin(BGImagegroupBox, "FGSpinBox", 0, 100);
        bgImageLayout->addWidget(label_param_1, 0, 0);
        bgImageLayout->addWidget(BGSlider, 0, 1);
        bgImageLayout->addWidget(BGSpinBox, 0, 2);
        bgImageLayout->addWidget(label_param_2, 1, 0);
        bgImageLayout->addWidget(FGSlider, 1, 1);
        bgImageLayout->addWidget(FGSpinBox, 1, 2);
        haloLayout->addWidget(BGImagegroupBox, 1, 0, 1, 2);
        h.contentLayout->addWidget(groupBox1);

        // Needs the whole tree, since it writes to widgets of both frames.
        retranslateUi(widget);

        // Each side sets the other, and the loop ends because setValue signals only a real change:
        // moving the slider to 7 sets the box to 7, which sets the slider to 7 again and goes no
        // further. QOverload picks the int form of valueChanged, needed where the class also has a
        // text form.
        const auto pair = [](QSlider* s, QSpinBox* b) {
            QObject::connect(s, &QSlider::valueChanged, b, &QSpinBox::setValue);
            QObject::connect(b, QOverload<int>::of(&QSpinBox::valueChanged), s, &QSlider::setValue);
        };
        pair(expoSlider, expoSpinBox);
        pair(deviationSlider, deviationSpinBox);
        // A deviation typed past the slider's end is pulled back to it even when the slider
        // stands there already (and so does not move).
        QObject::connect(deviationSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), deviationSpinBox,
                         [s = deviationSlider, b = deviationSpinBox](int v) {
                             // With the slider at 20, typing 35 leaves it there and it sends no
                             // signal, so the box is set to 20 here. With the slider at 5, the
                             // slider's own signal has already corrected the box, and the call
                             // changes nothing. The captured pointers avoid a link to this form
                             // object, which the panel deletes before its widgets go.
                             if (v > s->maximum())
                                 b->setValue(s->maximum());
                         });
        pair(BGSlider, BGSpinBox);
        pair(FGSlider, FGSpinBox);
        // Made before the slots are bound by name, so both frames have already been switched when
        // the panel's own toggled slot runs. An inner widget disabled on its own stays disabled
        // when its frame comes back.
        QObject::connect(jobPostprocessingRadioButton, &QRadioButton::toggled, groupBox, &QWidget::setEnabled);
        QObject::connect(jobPostprocessingRadioButton, &QRadioButton::toggled, groupBox1, &QWidget::setEnabled);
        // Hiding a frame keeps its values, so fillParams still reads them.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        QObject::connect(showButton, &QToolButton::toggled, groupBox1, &QWidget::setVisible);
        // Has to come after the widgets exist, since it searches the widget's children by object
        // name. A slot without arguments still matches a signal that has one, so
        // on_BGSlider_valueChanged is called for valueChanged(int).
        QMetaObject::connectSlotsByName(widget);
    }

    // Sets texts and tooltips, no values. It rewrites mainLabel and applied_label, which the panel
    // also changes with its state, so after a later call the panel has to set those two again.
    void retranslateUi(QWidget* widget)
    {
        // The context is the panel's class name, the same one its own tr calls use, so a text
        // found in both places, such as the prompt of mainLabel, needs one translation.
        const auto tr = [](const char* text) { return QCoreApplication::translate("JobPostprocessingWidget", text); };
        widget->setWindowTitle(tr("Form"));
        jobPostprocessingRadioButton->setText(tr("BACKGROUND BALANCING"));
        mainLabel->setText(tr("Sync all images to:"));
        applied_label->setText(tr("Applied"));
        btnToAverage->setText(tr("Job Average"));
        btnToCurrent->setText(tr("Current Image"));
        const QString expo = tr("<html><head/><body><p>Alter the background exposure to apply when balancing</p></body></html>");
        label_5->setText(tr("Exposure"));
        for (QWidget* w : {static_cast<QWidget*>(label_5), static_cast<QWidget*>(expoSlider),
                           static_cast<QWidget*>(expoSpinBox)})
            w->setToolTip(expo);
        // Written as rich text, which lets Qt break the long tooltip into several lines; plain
        // text would stay on one.
        const QString deviation = tr(
            "<html><head/><body><p>Sets how different backgrounds are allowed to be after balancing.  Zero makes all "
            "backgrounds identical - this is best when the original backgrounds are already very similar.  Try a "
            "higher value to allow small differences on individual images.</p></body></html>");
        label_4->setText(tr("Deviation"));
        for (QWidget* w : {static_cast<QWidget*>(label_4), static_cast<QWidget*>(deviationSlider),
                           static_cast<QWidget*>(deviationSpinBox)})
            w->setToolTip(deviation);
        SyncAllBGButton->setText(tr("APPLY ALL"));
        SyncAllBGButton->setToolTip(tr("<html><head/><body><p>Applies Background Balancing to all images in the job "
                                       "with the Exposure and Deviation values shown above.</p></body></html>"));
        UnSyncAllBGButton->setText(tr("DISABLE ALL"));
        UnSyncAllBGButton->setToolTip(
            tr("<html><head/><body><p>Disable Background Balancing for all images in the current job</p></body></html>"));
        BGEnablecheckBox->setText(tr("Background Balancing Applied"));
        label_3->setText(tr("Halo Reduction:"));
        label_param_1->setText(tr("Background"));
        label_param_1->setToolTip(tr("Percentage of correction to apply in the background."));
        BGSlider->setToolTip(
            tr("<html><head/><body><p>Percentage of correction to apply in the background.</p></body></html>"));
        BGSpinBox->setToolTip(tr("Percentage of correction to apply in the background."));
        label_param_2->setText(tr("Foreground"));
        label_param_2->setToolTip(
            tr("<html><head/><body><p>Percentage of correction to apply in the foreground.</p></body></html>"));
        FGSlider->setToolTip(tr("Percentage of correction to apply in the foreground."));
        FGSpinBox->setToolTip(tr("Percentage of correction to apply in the foreground."));
    }
};
