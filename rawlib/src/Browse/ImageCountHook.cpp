// The thumbnail list models tell the image-count widget, when there is one, that their counts changed.
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

#include <QWidget>

QObject* GlobalsServices::imageCountWidget() { return globals ? globals->imageCountWidget : nullptr; }
