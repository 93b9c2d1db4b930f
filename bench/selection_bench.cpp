// In-process costs: one element selection with the detail window shown, and reading every line.
#include "catalogue/elementtable.h"
#include "forms/formbutton.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void selection(benchmark::State &state)
{
    Form1->show();
    Form1->button(1)->click();
    // Showing and exposing the window happens before the loop, so its cost stays out of the
    // timing.
    if (!QTest::qWaitForWindowExposed(Form2))
        state.SkipWithError("the detail window was not exposed");
    // Matches the click above, so the timed clicks go 61, 1, 61 and none repeats the element
    // already shown.
    int number = 1;
    for (auto _ : state) {
        number = number == 1 ? 61 : 1; // a different element each time, so every slot changes
        Form1->button(number)->click();
    }
    // Events still queued by the clicks are handled here, after timing has ended.
    QCoreApplication::processEvents();
}
BENCHMARK(selection);

void readingEveryLine(benchmark::State &state)
{
    for (auto _ : state) {
        std::size_t characters = 0;
        for (const ElementEntry &entry : ElementTable)
            for (int line = 1; line <= 15; ++line)
                characters += entry.Lines[line].size();
        // Keeps the sum in use, so the compiler can't drop the reads.
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(readingEveryLine);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name; the benchmark flags stay for Initialize.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Form1 = new TForm1;
    Form2 = new TForm2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete Form2;
    delete Form1;
    return 0;
}
