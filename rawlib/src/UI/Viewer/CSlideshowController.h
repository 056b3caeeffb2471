#pragma once
// The slideshow's controller as the basic image view commands it: the show's playing state,
// full screen and stepping. The slideshow makes it concrete.
#include "IImageController.h"

class CSlideshowController : public IImageController
{
public:
    virtual bool isPlaying() = 0;
    virtual void startShow() = 0;
    virtual void stopShow() = 0;
    virtual bool isFullScreen() = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual void nextImage() = 0;
    virtual void prevImage() = 0;
};
