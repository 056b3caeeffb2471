// Priorities of work on the global thread pool; higher runs first, 0 is the default.
#pragma once

struct BackgroundTaskPriorities {
    enum : int {
        LOAD = 1000,       // documents of the page being shown, counting down from LOAD + page size
        LOAD_CACHE = 500,  // preloads, counting down
        SAVE = 100,
    };
};
