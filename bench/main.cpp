#include <benchmark/benchmark.h>

#include <QApplication>
#include <clocale>

// The serial benchmarks run the real window offscreen.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The application took the C library locale from the environment; the benchmark library
    // prints its figures with printf, which would write a comma under a Serbian locale.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
