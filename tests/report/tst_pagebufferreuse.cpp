#include "report/pagebufferreuse.h"

#include <QTest>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

class TestPageBufferReuse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void largeBuffersStayInTheHeap_onlyWhilePainting();
};

namespace {

#if defined(__GLIBC__)
// Whether a buffer of the size Qt's PDF engine uses for a page comes as a mapping of its own.
bool freshlyMapped()
{
    const size_t mappedBefore = mallinfo2().hblks;
    void* buffer = std::malloc(16 * 1024 * 1024);
    static_cast<volatile char*>(buffer)[0] = 1;
    const bool mapped = mallinfo2().hblks > mappedBefore;
    std::free(buffer);
    return mapped;
}
#endif

} // namespace

void TestPageBufferReuse::largeBuffersStayInTheHeap_onlyWhilePainting()
{
#if !defined(__GLIBC__)
    QSKIP("the thresholds are the GNU C library's");
#else
    {
        const PageBufferReuse painting;
        QVERIFY(!freshlyMapped());
        {
            const PageBufferReuse anotherDocument;
            QVERIFY(!freshlyMapped());
        }
        // The inner painting's end leaves the outer one as it was.
        QVERIFY(!freshlyMapped());
    }
    // The library's own thresholds are back: the window keeps no large free heap.
    QVERIFY(freshlyMapped());
#endif
}

QTEST_GUILESS_MAIN(TestPageBufferReuse)
#include "tst_pagebufferreuse.moc"
