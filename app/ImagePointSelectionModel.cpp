#include "ImagePointSelectionModel.h"

ImagePointSelectionModel::ImagePointSelectionModel(QObject* parent) : QObject(parent) {}
