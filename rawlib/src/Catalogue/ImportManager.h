#pragma once
// The import manager, which runs queued import jobs. The job table wakes it when a job is added;
// until it runs jobs itself, the notice changes nothing.

class ImportManager
{
public:
    static ImportManager* instance();
    void jobAdded();

private:
    ImportManager() = default;
};
