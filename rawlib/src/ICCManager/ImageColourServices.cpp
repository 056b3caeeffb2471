// The colour manager's side of Utilities/Image/ImageServices.h: an image's profiled conversion.
#include "Utilities/Image/ImageServices.h"

#include "ICCManager/ICCManager.h"
#include "Utilities/Image/BImage.h"

bool ImageServices::convertProfiled(BImage* image, QImage& out, BString* names, volatile bool& cancel)
{
    // The names give the source and target profiles in that order. The flags differ for planar
    // images.
    QSharedPointer<ICCTransform> t =
        ICCManager::instance()->getTransform(2, names, false, image->planar ? 0x89 : 0x109, nullptr);
    if (!t)
        return false;
    t->ApplyToQImage(image, &out, cancel, 0, 0, false, 0);
    // Must follow the last use of t: the lcms2 transform unlocks m_inUse here.
    t->releaseTransform();
    return true;
}
