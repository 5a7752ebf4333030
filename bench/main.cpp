// Starts a throwaway cluster, fills it, and times opening the submissions list against
// raw libpq. Takes Google Benchmark's flags and --rows=N (default a million).
#include "BenchData.h"
#include "DecodeBenchmarks.h"
#include "OpenBenchmarks.h"
#include "PaneBenchmarks.h"
#include "RatioReporter.h"
#include "TestCluster.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>
#include <vector>

namespace {

// A million-row open takes seconds, mostly the server's, and the server shares the
// machine: repetitions in random order spread a disturbance over all paths alike
// instead of one. Flags given on the command line come later and win.
std::vector<char*> withDefaults(int argc, char** argv)
{
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], repetitions, interleaving};
    args.insert(args.end(), argv + 1, argv + argc);
    args.push_back(nullptr);
    return args;
}

// Removes --rows=N from the arguments and returns N.
int takeRows(int& argc, char** argv)
{
    int rows = 1000000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args = withDefaults(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    const int rows = takeRows(count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (rows < 1) {
        std::cerr << "--rows must be at least 1\n";
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);

    try {
        TestCluster cluster;
        cluster.start();
        std::cerr << "Filling " << rows << " submissions..." << std::endl;
        fillSubmissions(cluster, rows);

        OpenBenchmarks benchmarks(cluster);
        benchmarks.registerAll();
        registerDecodeBenchmarks();
        registerPaneBenchmarks();
        RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Color : RatioReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printSummary(std::cout);
    } catch (const std::exception& e) {
        std::cerr << "verolita_bench: " << e.what() << '\n';
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
