#pragma once
// Couples the organize window's ways of choosing what the thumbnail view shows. For now it
// holds the search condition built from the search field's text.

#include "RefinementStrings.h"

#include <QObject>

class ContainerSelectionController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Entries whose version name or indexed metadata value contains any word of the text
    // (words split at spaces). The words are bound values; "%" and "_" in them stay wildcards.
    // Empty text: an empty condition.
    static RefinementCondition createSearchQuery(const QString& text);
};
