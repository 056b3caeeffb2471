// The form of the quick-corrections bar: the common header, then the strength and exposure
// buttons, the three colour buttons, skip with the scene preset button, and sync, copy, paste.
// Unlike the other panels the buttons stay usable while the group switch is off.
#pragma once

#include "ModifierButton.h"
#include "ToolPanelForm.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSpacerItem>

// Builds the bar's widget tree and keeps plain pointers to it, which the owning widget uses to set
// captions and connect presses. setupUi takes the header from buildHeader first, since the body is
// added to the header's content, then stacks four button rows in groupBox, sets the texts and
// connects slots by object name. The widgets belong to their Qt parents, so deleting this object
// frees no widget. The pointers have no starting value and must not be used before setupUi has
// run.
class Ui_QuickCorrectWidget {
public:
    QHBoxLayout* horizontalLayout_4;
    QGroupBox* content;
    QVBoxLayout* verticalLayout_2;
    QFrame* frame;
    QRadioButton* quickCorrectionsRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    QVBoxLayout* verticalLayout_3;
    ModifierButton* strengthBigButton;
    ModifierButton* exposureBigButton;
    ModifierButton* redChannelButton;
    ModifierButton* greenChannelButton;
    ModifierButton* blueChannelButton;
    QPushButton* skipButton;
    QPushButton* categoryPresetPushButton;
    QPushButton* syncButton;
    QPushButton* copyButton;
    QPushButton* pasteButton;

    void setupUi(QWidget* panel)
    {
        using namespace panelform;
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("QuickCorrectWidget"));
        horizontalLayout_4 = named(new QHBoxLayout(panel), "horizontalLayout_4");
        horizontalLayout_4->setSpacing(0);
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_4->setSizeConstraint(QLayout::SetNoConstraint);
        // The switch name has to match the slot on_quickCorrectionsRadioButton_toggled, which
        // connectSlotsByName finds by object name.
        const Header h = buildHeader(panel, horizontalLayout_4, "quickCorrectionsRadioButton", QString());
        content = h.content;
        verticalLayout_2 = h.contentLayout;
        frame = h.frame;
        quickCorrectionsRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;
        showButton->setMaximumWidth(QWIDGETSIZE_MAX);
        showButton->setFixedHeight(20);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));

        groupBox = named(new QFrame(content), "groupBox");
        groupBox->setFrameShape(QFrame::NoFrame);
        groupBox->setFrameShadow(QFrame::Plain);
        groupBox->setLineWidth(0);
        verticalLayout_3 = named(new QVBoxLayout(groupBox), "verticalLayout_3");
        verticalLayout_3->setSpacing(12);
        // Only the top margin keeps the style's value; the other three are replaced.
        const QMargins m = verticalLayout_3->contentsMargins();
        verticalLayout_3->setContentsMargins(8, m.top(), 8, 14);
        verticalLayout_2->addWidget(groupBox);

        // The row layouts start without a parent; addLayout hands them to verticalLayout_3, which
        // then owns them.
        auto* row1 = named(new QHBoxLayout, "horizontalLayout_3");
        row1->setSpacing(0);
        strengthBigButton = valueButton("strengthBigButton", 100);
        exposureBigButton = valueButton("exposureBigButton", 100);
        row1->addWidget(strengthBigButton);
        // The stretch pushes the two buttons to opposite edges; with 100 pixels each and side
        // margins of 8 the body needs at least 216 pixels.
        row1->addStretch();
        row1->addWidget(exposureBigButton);
        verticalLayout_3->addLayout(row1);

        auto* row2 = named(new QHBoxLayout, "horizontalLayout");
        row2->setSpacing(3);
        redChannelButton = valueButton("redChannelButton", 50);
        greenChannelButton = valueButton("greenChannelButton", 50);
        blueChannelButton = valueButton("blueChannelButton", 50);
        row2->addStretch();
        row2->addWidget(redChannelButton);
        row2->addWidget(greenChannelButton);
        row2->addWidget(blueChannelButton);
        row2->addStretch();
        verticalLayout_3->addLayout(row2);

        auto* row3 = named(new QHBoxLayout, "horizontalLayout_6");
        row3->setSpacing(0);
        row3->setContentsMargins(0, 0, 0, 0);
        skipButton = named(new QPushButton(groupBox), "skipButton");
        // A click flips the checked state before clicked() is sent, so on_skipButton_clicked sees
        // the new state.
        skipButton->setCheckable(true);
        skipButton->setMinimumSize(100, 20);
        // No slot of the bar is named after this button, so its press needs an explicit
        // connection.
        categoryPresetPushButton = named(new QPushButton(groupBox), "categoryPresetPushButton");
        categoryPresetPushButton->setFixedHeight(20);
        row3->addWidget(skipButton);
        row3->addItem(new QSpacerItem(4, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        row3->addWidget(categoryPresetPushButton);
        verticalLayout_3->addLayout(row3);

        auto* row4 = named(new QHBoxLayout, "horizontalLayout_2");
        row4->setSpacing(0);
        // These three names are tied to on_syncButton_clicked, on_copyButton_clicked and
        // on_pasteButton_clicked; a renamed button would still compile, but its slot would no
        // longer run.
        syncButton = named(new QPushButton(groupBox), "syncButton");
        copyButton = named(new QPushButton(groupBox), "copyButton");
        pasteButton = named(new QPushButton(groupBox), "pasteButton");
        row4->addWidget(syncButton);
        row4->addStretch();
        row4->addWidget(copyButton);
        row4->addStretch();
        row4->addWidget(pasteButton);
        verticalLayout_3->addLayout(row4);

        // toggled() comes only on a change, so a starting state of the button has to be carried to
        // the body separately.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        retranslateUi(panel);
        // Runs last because it searches the children that exist at this moment; a button created
        // later would stay unconnected.
        QMetaObject::connectSlotsByName(panel);
    }

    // Running this again, as after a language change, puts the starting captions back: a strength
    // of 120 would read 100 until the value is shown again.
    void retranslateUi(QWidget* panel)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("QuickCorrectWidget", text); };
        panel->setWindowTitle(tr("Form"));
        quickCorrectionsRadioButton->setText(tr("QUICK CORRECTIONS"));
        strengthBigButton->setText(tr("Strength: 100"));
        exposureBigButton->setText(tr("Exposure: 100"));
        redChannelButton->setText(tr("R: 0"));
        greenChannelButton->setText(tr("G: 0"));
        blueChannelButton->setText(tr("B: 0"));
        skipButton->setText(tr("SKIP"));
        skipButton->setToolTip(tr("<p>Skipped images will have no corrections applied</p>"));
        categoryPresetPushButton->setText(tr("AI SCENE DETECTION"));
        categoryPresetPushButton->setToolTip(tr("<p>Click to apply the Scene Detection Preset</p>"));
        syncButton->setText(tr("SYNC"));
        copyButton->setText(tr("COPY"));
        pasteButton->setText(tr("PASTE"));
    }

private:
    // Needs groupBox, the parent of the new button. The width is a minimum, so a longer caption
    // can widen the button.
    ModifierButton* valueButton(const char* name, int minimumWidth)
    {
        auto* b = panelform::named(new ModifierButton(groupBox), name);
        b->setMinimumSize(minimumWidth, 20);
        b->setFlat(false);
        return b;
    }
};
