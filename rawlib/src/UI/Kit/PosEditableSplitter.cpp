/*
 * Opens QSplitter's protected moveSplitter to outside callers and sets an object name.
 */
#include "UI/Kit/PosEditableSplitter.h"

PosEditableSplitter::PosEditableSplitter(QWidget* parent, const char* name) : QSplitter(parent)
{
    setObjectName(QString::fromLatin1(name));
}

void PosEditableSplitter::changeSplitterPos(int pos, int index)
{
    moveSplitter(pos, index);
}
