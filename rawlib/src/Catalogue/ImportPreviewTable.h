#pragma once
// Table ImportPreview of the root database: the queue of versions whose catalogue preview is to
// be built. Here its creation and its start-up clean-up; the queue operations come with the
// preview manager.

#include "AssetDB.h"

class ImportPreviewTable : public AssetDB
{
public:
    ImportPreviewTable() : AssetDB("ImportPreview") {}

    bool isRootDbTable() const override { return true; }
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

    bool initialize();
    // keep: rows in flight wait again; otherwise the queue is emptied.
    void cleanUp(bool keep);
};
