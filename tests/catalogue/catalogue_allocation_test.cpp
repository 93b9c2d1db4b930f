/*
 * Checks that reading each symbol and detail line of the element table takes no heap memory. The
 * replaced global operator new counts the process's calls, and the test compares the count before
 * and after its loop.
 */
#include "catalogue/elementtable.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

class CatalogueAllocationTest : public QObject
{
    Q_OBJECT

private slots:
    void readingAllocatesNothing()
    {
        std::size_t characters = 0;
        const long before = allocations.load();
        for (int number = 1; number <= ElementTable.size(); ++number) {
            characters += ElementTable[number].Symbol.size();
            for (int line = 1; line <= 15; ++line)
                characters += ElementTable[number].Lines[line].size();
        }
        const long after = allocations.load();
        QCOMPARE(after - before, 0L);
        // Shows that the loop did read text: more than 109 * 15 * 9 = 14715 bytes.
        QVERIFY(characters > 109 * 15 * 9);
    }
};

QTEST_GUILESS_MAIN(CatalogueAllocationTest)
#include "catalogue_allocation_test.moc"
