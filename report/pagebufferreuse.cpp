#include "report/pagebufferreuse.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<int> active{0};

#if defined(__GLIBC__)
// Above the two buffers of a page together, so that they stay in the heap between pages.
constexpr int kMappedFrom = 32 * 1024 * 1024; // the largest threshold the library accepts
constexpr int kTrimmedFrom = 128 * 1024 * 1024;
// The library's own starting values.
constexpr int kDefaultThreshold = 128 * 1024;
#endif

} // namespace

PageBufferReuse::PageBufferReuse()
{
#if defined(__GLIBC__)
    if (active.fetch_add(1) == 0) {
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        mallopt(M_TRIM_THRESHOLD, kTrimmedFrom);
    }
#endif
}

PageBufferReuse::~PageBufferReuse()
{
#if defined(__GLIBC__)
    if (active.fetch_sub(1) == 1) {
        mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
        malloc_trim(0);
    }
#endif
}
