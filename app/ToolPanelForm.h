// Building blocks of the tool panels' forms written in C++: the common header (group switch,
// title button, help button, label, show button) inside the `content` group box, and the slider
// and spin-box pairs kept equal both ways.
#pragma once

#include "SliderWrapper.h"

#include <QAbstractSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace panelform {

// Plain pointers to what buildHeader made, so a copy is cheap and owns nothing. The objects live
// as long as their Qt parents under the panel.
struct Header {
    QGroupBox* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* headerLayout = nullptr;
    QRadioButton* groupSwitch = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* helpButton = nullptr;
    QLabel* label = nullptr;
    QToolButton* showButton = nullptr;
};

// Returns the argument with its own type, so creating and naming fit in one expression. Style
// sheet selectors and findChild go by these names.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// `outer` is the panel's own layout; the group switch is named by the panel.
inline Header buildHeader(QWidget* panel, QBoxLayout* outer, const char* switchName, const QString& switchText)
{
    // Nesting runs from outer to content, contentLayout, frame and headerLayout. The header is the
    // first row of contentLayout, so rows a panel adds there later appear below it.
    Header h;
    h.content = named(new QGroupBox(panel), "content");
    h.content->setTitle(QString());
    outer->addWidget(h.content);
    h.contentLayout = named(new QVBoxLayout(h.content), "verticalLayout_2");
    h.contentLayout->setSpacing(0);
    h.contentLayout->setContentsMargins(0, 0, 12, 6);
    h.frame = named(new QFrame(h.content), "frame");
    h.frame->setFrameShape(QFrame::NoFrame);
    h.frame->setFrameShadow(QFrame::Plain);
    h.frame->setLineWidth(0);
    // A dynamic property that style sheets can select on, set apart from the object name.
    h.frame->setProperty("isGroup", true);
    h.headerLayout = named(new QHBoxLayout(h.frame), "horizontalLayout_5");
    h.headerLayout->setSpacing(0);
    h.headerLayout->setContentsMargins(12, 0, 9, 0);
    h.groupSwitch = new QRadioButton(h.frame);
    h.groupSwitch->setObjectName(QString::fromLatin1(switchName));
    // Radio buttons under one parent exclude each other by default. With that off, the switch
    // turns on and off independently of others beside it.
    h.groupSwitch->setAutoExclusive(false);
    h.groupSwitch->setText(switchText);
    h.groupSwitch->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    h.pushButton = named(new QPushButton(h.frame), "pushButton");
    h.pushButton->setStyleSheet(QStringLiteral("background:transparent;border:0;"));
    h.pushButton->setFlat(true);
    // Takes the spare width of the header, so the space between switch and help button can be
    // clicked.
    h.pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h.helpButton = named(new QPushButton(h.frame), "helpButton");
    h.helpButton->setFlat(true);
    h.helpButton->setMaximumSize(22, 22);
    h.helpButton->setStyleSheet(QStringLiteral("border:none;outline:none;"));
    h.helpButton->setIcon(QIcon(QStringLiteral(":/Style/Images/question-off.svg")));
    h.label = named(new QLabel(h.frame), "label");
    h.label->setEnabled(false);
    h.showButton = named(new QToolButton(h.frame), "showButton");
    h.showButton->setCheckable(true);
    // Set before a caller can connect, so the starting state is not reported through toggled. This
    // function does not update the arrow on later toggles.
    h.showButton->setChecked(true);
    h.showButton->setArrowType(Qt::DownArrow);
    h.showButton->setIconSize(QSize(10, 10));
    h.showButton->setMaximumWidth(26);
    h.showButton->setStyleSheet(QStringLiteral("border: none;"));
    h.headerLayout->addWidget(h.groupSwitch);
    h.headerLayout->addWidget(h.pushButton);
    h.headerLayout->addWidget(h.helpButton);
    h.headerLayout->addWidget(h.label);
    h.headerLayout->addWidget(h.showButton);
    h.contentLayout->addWidget(h.frame);
    // click acts like a press by the user: the show button flips its state and emits its signals,
    // or does nothing while disabled.
    QObject::connect(h.pushButton, &QPushButton::clicked, h.showButton, &QToolButton::click);
    return h;
}

inline SliderWrapper* slider(QWidget* parent, const char* name, int min, int max, int value, int width = 134)
{
    auto* s = named(new SliderWrapper(parent), name);
    s->setOrientation(Qt::Horizontal);
    // The range has to come first, because setValue clamps to the current one. Under QSlider's
    // initial 0 to 99 a start value of 150 would end as 99.
    s->setRange(min, max);
    s->setValue(value);
    s->setFixedWidth(width);
    return s;
}

inline SpinBoxWrapper* spinBox(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = named(new SpinBoxWrapper(parent), name);
    // As with the slider, QSpinBox starts with 0 to 99 and would cut a larger value set before the
    // range.
    s->setRange(min, max);
    s->setValue(value);
    s->setFixedWidth(30);
    s->setFrame(false);
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    s->setAccelerated(true);
    return s;
}

// The form's two-way link of a pair (QSlider's and QSpinBox's own valueChanged(int)).
inline void link(SliderWrapper* s, SpinBoxWrapper* b)
{
    // The circle ends because setValue emits nothing for an unchanged value. Both ranges should
    // agree: with a spin box at 50 that stops at 100, a slider moved to 150 is pulled back to 100.
    // Linking copies no value, so the two need equal start values.
    QObject::connect(s, QOverload<int>::of(&QSlider::valueChanged), b, &SpinBoxWrapper::setValue);
    QObject::connect(b, QOverload<int>::of(&QSpinBox::valueChanged), s, &SliderWrapper::setValue);
}

}  // namespace panelform
