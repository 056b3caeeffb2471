#pragma once
// The panel in which the user edits the slideshow settings and starts or stops the show:
// four collapsible pages in a scroll area, and a "Full Screen" box with a "Play" button.

#include "UI/Slideshow/SlideshowForms.h"

#include <QCheckBox>
#include <QColor>
#include <QPushButton>
#include <QWidget>

class CSlideshowController;
class CSlideshowSettings;

class CSlideshowSettingsView : public QWidget
{
    Q_OBJECT
public:
    CSlideshowSettingsView(QWidget* parent, CSlideshowController* controller,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    virtual void updateLayout();
    virtual void updateExifList();

    static int sliderValue(double value, double min, double max, int sliderMin, int sliderMax);
    static double valueFromSlider(int position, double min, double max, int sliderMin, int sliderMax);

    // The pages and the row below them, for tests.
    Ui_SlideshowPlayback& playbackForm() { return m_playback; }
    Ui_SlideshowLayout& layoutForm() { return m_layout; }
    Ui_SlideshowTitle& titleForm() { return m_title; }
    Ui_SlideshowExif& exifForm() { return m_exif; }
    QCheckBox& fullScreenBox() { return m_fullScreen; }
    QPushButton& playButton() { return m_play; }

protected slots:
    void on_chkFrame_toggled(bool bChecked);
    void on_chkFrame_clicked();
    void doAutoAdvance(bool b);
    void slideDurationAction();
    void doTransitionEffect(bool b);
    void transitionDurationAction();
    void frameWidthAction();
    void frameHeightAction();
    void setFrameColor(QColor clr);
    void showFrame(bool b);
    void backgroundLeftAction();
    void backgroundRightAction();
    void backgroundTopAction();
    void backgroundBottomAction();
    void setBackgroundColor(QColor clr);
    void showGuides(bool b);
    void showTitle(bool b);
    void setTitleInset(bool b);
    void setTitleColor(QColor clr);
    void titleFontAction();
    void setTitle();
    void setTitlePosition(int pos);
    void showExif(bool b);
    void setExifInset(bool b);
    void setExifColor(QColor clr);
    void exifFontAction();
    void addExifAction();
    void removeExifAction();
    void setExifPosition(int pos);
    void playAction();
    void slideShowStopped();
    void slideShowStarted();

private:
    void durationPair(QSlider* slider, QDoubleSpinBox* box, void (CSlideshowSettings::*setter)(double));
    void pixelPair(QSlider* slider, QSpinBox* box, void (CSlideshowSettings::*setter)(int));

    CSlideshowController* m_controller;
    Ui_SlideshowPlayback m_playback;
    Ui_SlideshowLayout m_layout;
    Ui_SlideshowTitle m_title;
    Ui_SlideshowExif m_exif;
    QCheckBox m_fullScreen;
    QPushButton m_play;
};
