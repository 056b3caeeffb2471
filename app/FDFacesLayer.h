// The face detector's raw result drawn over an image item: per detected face its rectangle
// (green when smiling, red otherwise) and two eye rectangles (red when blinking, green
// otherwise). Built once from the platform; it never updates and takes no input.
#pragma once

#include <QGraphicsItemGroup>

class QLMVPlatform;

class FDFacesLayer : public QGraphicsItemGroup {
public:
    FDFacesLayer(QLMVPlatform* platform, QGraphicsItem* parent = nullptr);
    QLMVPlatform* platform() const { return m_platform; }

private:
    QLMVPlatform* m_platform;
};
