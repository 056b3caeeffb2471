// Preloaded into a program by the tests that check it stays inside its heap blocks: every block
// ends where a page nothing may touch begins, so a write or read past its end stops the program
// there (SIGSEGV) instead of landing in the slack the system's allocator rounds blocks up to.
// Each block has pages of its own and nothing is reused: for small programs only.
#define _GNU_SOURCE
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

// The build hides what it does not export; these must replace the C library's.
#define EXPORT __attribute__((visibility("default")))

enum { kHead = 32 };  // before each block: its size, its mapping and a mark
static const size_t kMark = 0x66656e6365646d6dull;

struct Head {
    size_t size, mapped, mark;
    char* base;
};

static size_t pageSize(void)
{
    static size_t page;
    if (!page)
        page = (size_t)sysconf(_SC_PAGESIZE);
    return page;
}

static struct Head* headOf(void* p) { return (struct Head*)((char*)p - kHead); }

// A block of `size` bytes at a multiple of `align` whose end is the fence, less what the alignment
// rounds (malloc's blocks are 16-aligned: an end of a size not a multiple of 16 stops short).
static void* fenced(size_t size, size_t align)
{
    const size_t page = pageSize();
    if (align < 16)
        align = 16;
    const size_t rounded = (size + align - 1) & ~(align - 1);
    if (rounded < size || rounded > SIZE_MAX / 2) {
        errno = ENOMEM;
        return NULL;
    }
    const size_t span = (rounded + kHead + align + page - 1) / page * page;
    char* base = mmap(NULL, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        errno = ENOMEM;
        return NULL;
    }
    mprotect(base + span, page, PROT_NONE);
    char* p = (char*)((uintptr_t)(base + span - rounded) & ~(uintptr_t)(align - 1));
    struct Head* h = headOf(p);
    h->size = size;
    h->mapped = span + page;
    h->mark = kMark;
    h->base = base;
    return p;
}

EXPORT void* malloc(size_t size) { return fenced(size, 16); }

EXPORT void free(void* p)
{
    if (!p)
        return;
    struct Head* h = headOf(p);
    if (h->mark != kMark)
        return;  // not one of these (the loader's own before this took over)
    h->mark = 0;
    munmap(h->base, h->mapped);
}

EXPORT void* calloc(size_t n, size_t size)
{
    if (size && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    return fenced(n * size, 16);  // fresh pages are zero
}

EXPORT void* realloc(void* p, size_t size)
{
    if (!p)
        return malloc(size);
    if (!size) {
        free(p);
        return NULL;
    }
    void* q = malloc(size);
    if (!q)
        return NULL;
    const size_t old = headOf(p)->mark == kMark ? headOf(p)->size : 0;
    memcpy(q, p, old < size ? old : size);
    free(p);
    return q;
}

EXPORT void* reallocarray(void* p, size_t n, size_t size)
{
    if (size && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(p, n * size);
}

EXPORT int posix_memalign(void** out, size_t align, size_t size)
{
    if (!align || (align & (align - 1)) || align % sizeof(void*))
        return EINVAL;
    void* p = fenced(size, align);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

EXPORT void* aligned_alloc(size_t align, size_t size) { return fenced(size, align ? align : 16); }
EXPORT void* memalign(size_t align, size_t size) { return fenced(size, align ? align : 16); }
EXPORT void* valloc(size_t size) { return fenced(size, pageSize()); }
EXPORT void* pvalloc(size_t size) { return fenced((size + pageSize() - 1) / pageSize() * pageSize(), pageSize()); }
EXPORT size_t malloc_usable_size(void* p) { return p && headOf(p)->mark == kMark ? headOf(p)->size : 0; }
