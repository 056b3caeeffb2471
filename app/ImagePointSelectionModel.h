// The graduated filter's picked point on the image. So far only what the image views need: they
// hand a pointer to it to the point-selection layer and hold it by a guarded pointer.
#pragma once

#include <QObject>

class ImagePointSelectionModel : public QObject {
    Q_OBJECT
public:
    explicit ImagePointSelectionModel(QObject* parent = nullptr);
};
