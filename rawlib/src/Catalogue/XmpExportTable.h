#pragma once
// Tables XmpExport and BXmpExport of the root database: the queues of masters whose sidecar is to
// be written. Here their creation and their start-up clean-up; the queue operations come with
// the sidecar managers.

#include "AssetDB.h"

class XmpExportTable : public AssetDB
{
public:
    explicit XmpExportTable(const char* name) : AssetDB(name) {}

    bool isRootDbTable() const override { return true; }
    bool upgrade(unsigned int, unsigned long long, BSqlQuery&) override { return true; }

    bool initialize();
    // keep: temporary rows go and rows in flight wait again; otherwise the queue is emptied.
    void cleanUp(bool keep);
};
