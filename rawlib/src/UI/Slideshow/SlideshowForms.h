#pragma once
// The four pages of the slideshow settings panel, written by hand in the manner of generated
// forms: each builds its widgets inside the page it is given and owns nothing.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

class CColorWell;
class CPositionGrid;

struct Ui_SlideshowPlayback {
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QCheckBox* chkAutoAdvance;
    QLabel* label;
    QSlider* sldrSlideDuration;
    QDoubleSpinBox* txtSlideDuration;
    QCheckBox* chkTransitionEffect;
    QLabel* label_3;
    QComboBox* cbbxTransition;
    QLabel* label_2;
    QSlider* sldrTransitionDuration;
    QDoubleSpinBox* txtTransitionDuration;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

struct Ui_SlideshowLayout {
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QCheckBox* chkFrame;
    CColorWell* clrFrame;
    QLabel* label;
    QSlider* sldrFrameWidth;
    QSpinBox* txtFrameWidth;
    QLabel* label_2;
    QSlider* sldrFrameHeight;
    QSpinBox* txtFrameHeight;
    QFrame* line;
    QLabel* chkBackground;
    CColorWell* clrBackground;
    QLabel* label_Left;
    QSlider* sldrBackgroundLeft;
    QSpinBox* txtBackgroundLeft;
    QLabel* label_4;
    QSlider* sldrBackgroundRight;
    QSpinBox* txtBackgroundRight;
    QLabel* label_6;
    QSlider* sldrBackgroundTop;
    QSpinBox* txtBackgroundTop;
    QLabel* label_5;
    QSlider* sldrBackgroundBottom;
    QSpinBox* txtBackgroundBottom;
    QCheckBox* chkShowGuides;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

struct Ui_SlideshowTitle {
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QCheckBox* chkTitle;
    QLabel* label;
    CPositionGrid* positionGrid;
    QCheckBox* chkInset;
    QPushButton* btnFont;
    CColorWell* clrColor;
    QLineEdit* txtTitle;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};

struct Ui_SlideshowExif {
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout;
    QCheckBox* chkExif;
    QLabel* label;
    CPositionGrid* positionGrid;
    QCheckBox* chkInset;
    QPushButton* btnFont;
    CColorWell* clrColor;
    QListView* listView;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* page);
    void retranslateUi(QWidget* page);
};
