#pragma once
// Process-wide allocator of large pixel blocks: one arena of equal whole buffers, each of
// which can be cut into halves, quarters and eighths (a four-level buddy scheme). Requests
// outside the arena's range, or made while nothing suitable is free, go to the heap and are
// recorded so that free_p can tell them apart.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

class CLBuffer;

class BImagePool
{
public:
    // Every block carries a 64-byte head tag and a 20-byte tail tag.
    struct Tag_Tail {
        int32_t guard[5];
        void init();
        bool validate() const { return true; }
    };
    struct Tag_Head {
        uint32_t magic;
        int32_t sizeClass;
        Tag_Head* buddy;
        CLBuffer* clBuffer;
        Tag_Tail* tail;
        Tag_Tail* userTail;
        int32_t size;
        Tag_Tail own;
        bool validate() const { return true; }
    };

    static constexpr uint32_t kFreeMagic = 0xFEEDF00D;
    static constexpr uint32_t kUsedMagic = 0xBEEFEEEE;
    static constexpr unsigned kTagBytes = 84;
    static const int interiorTags[4];

    // Created on first call from TileSize (the library's start-up calls it once, after setting it).
    static BImagePool* instance();
    // The buffer size and count the pool is made with for a memory size and preference (the
    // memory manager's, which its "StackTile" allocator reads while the manager is being built).
    static void plannedSize(double memory, double preference, unsigned* bufferSize, unsigned* bufferCount);

    BImagePool(unsigned bufferSize, unsigned bufferCount, bool zeroCopy);
    ~BImagePool();

    char* allocate_p(unsigned size, CLBuffer** out);
    void free_p(char* block);
    char* direct_malloc_p(unsigned size, bool lock);
    bool is_cut_buffer_available(int sizeClass) const;
    void makeAvailable(int sizeClass);

    // Read by other parts of the library.
    unsigned bufferSize;
    unsigned blockSize;
    unsigned bufferCount;

    // Introspection for diagnostics and tests.
    size_t freeBufferCount() const;
    size_t freePieceCount(int sizeClass) const;
    size_t directBlockCount() const;
    bool inArena(const char* block) const;
    static int sizeClassOf(const char* block);

private:
    char* allocateLocked(unsigned size, CLBuffer** out);
    char* takeWholeBuffer();
    void freeLocked(char* block);
    unsigned pieceLength(int k) const;

    char* arena = nullptr;
    unsigned arenaSize = 0;
    bool zeroCopy = false;
    std::vector<char*> freeBuffers;          // head-tag addresses, last pushed taken first
    std::set<char*> freePieces[4];           // head-tag addresses per cut class (1..3)
    std::map<char*, CLBuffer*> clBlocks;
    std::set<char*> directBlocks;
    mutable std::recursive_mutex mutex;
};

// Ends the process through the fatal log channel.
void qBreak(char* text);
