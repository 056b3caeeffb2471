// The application class of the standalone program and of the export helper: the single-instance
// base with the system's open-file requests turned into a signal.
#pragma once

#include "SingleApplication.h"

class LMVApplication : public SingleApplication {
    Q_OBJECT
public:
    LMVApplication(int& argc, char** argv, SingleApplication::Options extra = {});

signals:
    void requestOpenFile(QString& fileName);

protected:
    bool event(QEvent* event) override;
};
