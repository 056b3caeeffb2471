// Holds the raw-photo library open for the life of the primary process.
#pragma once

struct LMVCallbackWithData;

class AutoDorrinHandle {
public:
    explicit AutoDorrinHandle(LMVCallbackWithData* callback = nullptr);
    ~AutoDorrinHandle();
    AutoDorrinHandle(const AutoDorrinHandle&) = delete;
    AutoDorrinHandle& operator=(const AutoDorrinHandle&) = delete;

    void* handle() const { return m_handle; }

private:
    void* m_handle = nullptr;
};
