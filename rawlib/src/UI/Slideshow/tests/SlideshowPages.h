#pragma once
// The four slideshow pages, each set up from its form, for the tests that read them.
#include "UI/Slideshow/SlideshowForms.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace slideshowtest {

class PagesTest : public ::testing::Test
{
protected:
    PagesTest()
    {
        playback.setupUi(&playbackPage);
        layout.setupUi(&layoutPage);
        title.setupUi(&titlePage);
        exif.setupUi(&exifPage);
    }
    // The pages own the controls the forms point at: they go last.
    QWidget playbackPage, layoutPage, titlePage, exifPage;
    Ui_SlideshowPlayback playback;
    Ui_SlideshowLayout layout;
    Ui_SlideshowTitle title;
    Ui_SlideshowExif exif;
};

} // namespace slideshowtest
