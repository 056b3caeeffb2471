/*
 * Gives the slider and spin boxes a two-argument valueChanged that tells continuous edits from
 * single ones. For the slider the flag is m_sliding: a press clears it, a drag action sets it
 * before the value changes, and the release clears it and emits slidingStopped. The spin boxes
 * pass true for each change.
 */
#include "SliderWrapper.h"

#include <QEvent>
#include <QMouseEvent>

SliderWrapper::SliderWrapper(QWidget* parent) : QSlider(parent)
{
    setFocusPolicy(Qt::StrongFocus);  // never focused by the wheel
    connect(this, &QAbstractSlider::actionTriggered, this, &SliderWrapper::onActionTriggered);
    connect(this, QOverload<int>::of(&QAbstractSlider::valueChanged), this, &SliderWrapper::onValueChanged);
    // Filtering its own events updates the flag before QSlider handles the same press or release.
    installEventFilter(this);
}

// Hides QSlider's non-virtual setter; a call through a QSlider pointer still emits.
void SliderWrapper::setValue(int value)
{
    const bool wasBlocked = blockSignals(true);
    QSlider::setValue(value);
    blockSignals(wasBlocked);
}

void SliderWrapper::onActionTriggered(int action)
{
    if (action == QAbstractSlider::SliderMove)
        m_sliding = true;
}

void SliderWrapper::onValueChanged(int value)
{
    emit valueChanged(value, m_sliding);
}

bool SliderWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_sliding = false;
            break;
        case QEvent::MouseButtonRelease:
            if (m_sliding) {
                m_sliding = false;
                emit slidingStopped();
            }
            break;
        case QEvent::Wheel:
            emit slidingStopped();
            break;
        default:
            break;
        }
    }
    return false;
}

// Emits the base signal by hand after the silent set, so a paired spin box follows and
// onValueChanged reports the reset with false. With no default, or already at it, only
// sliderDoubleClicked goes out.
void SliderWrapper::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_default.isValid()) {
        const int target = m_default.toInt();
        if (target != value()) {
            setValue(target);
            m_sliding = false;
            emit QAbstractSlider::valueChanged(target);
        }
    }
    emit sliderDoubleClicked();
}

SpinBoxWrapper::SpinBoxWrapper(QWidget* parent) : QSpinBox(parent)
{
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { emit valueChanged(value, true); });
}

void SpinBoxWrapper::setValue(int value)
{
    const bool wasBlocked = blockSignals(true);
    QSpinBox::setValue(value);
    blockSignals(wasBlocked);
}

// There is no silent setter here, so a change made from code is reported like an edit.
DoubleSpinBoxWrapper::DoubleSpinBoxWrapper(QWidget* parent) : QDoubleSpinBox(parent)
{
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { emit valueChanged(value, true); });
}
