#pragma once

// Keeps large buffers in the process's heap while report pages are painted.
//
// Qt's PDF engine, behind both PDF files and the printer, compresses every page through two
// fresh 16 MiB buffers. With the C library's default thresholds each of them is a new mapping
// from the kernel, faulted in and handed back on every page: well over half the time of an
// envelope run went there. While one of these objects lives, such buffers are reused from the
// heap; when the last one ends, the thresholds go back to the library's starting values and
// the heap's free top is given back.
class PageBufferReuse
{
public:
    PageBufferReuse();
    ~PageBufferReuse();
    PageBufferReuse(const PageBufferReuse&) = delete;
    PageBufferReuse& operator=(const PageBufferReuse&) = delete;
};
