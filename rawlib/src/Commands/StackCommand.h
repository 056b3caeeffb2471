#pragma once
// Gathering versions into one stack and taking them out of their stacks. Both do their work in
// the constructor, dissolve every stack they leave with fewer than two members, and replay one
// change record on undo and redo. A constructor that fails takes back what it had done before
// throwing, so that no change is left without a command to undo it.

#include "Commands/BUndoData.h"
#include "Commands/SelectionCommand.h"

class ContainerAsset;
template <class T> class AssetPtr;

class UnStackCommand : public SelectionCommand
{
public:
    explicit UnStackCommand(const SelectionList& items);
    ~UnStackCommand() override;
    bool undo() override;
    bool redo() override;

    const BUndoData& record() const { return m_undo; }

private:
    BUndoData m_undo;
    bool m_doneInConstructor = true;
};

class StackCommand : public SelectionCommand
{
public:
    explicit StackCommand(const SelectionList& items);
    ~StackCommand() override;
    bool undo() override;
    bool redo() override;

    const BUndoData& record() const { return m_undo; }

private:
    BUndoData m_undo;
    bool m_doneInConstructor = true;
};
