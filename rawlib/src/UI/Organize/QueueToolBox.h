#pragma once
// The organize window's left tool box. Only what the metadata browser panel calls is declared
// so far; the tool box comes with the organize window.

#include "BToolBox.h"

#include <QString>

class CSimpleSearchWidget;

class QueueToolBox : public BToolBox
{
public:
    using BToolBox::BToolBox;

    // The catalogue panel's search field.
    CSimpleSearchWidget* searchWidget();
    // The condition on the container rows (alias C) of the versions a search text finds; empty
    // for a text without words.
    static QString createSearchQuery(QString text);
};
