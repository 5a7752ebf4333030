// Starts throwaway clusters, fills them, and times the program against raw libpq. Takes
// Google Benchmark's flags and:
//   --rows=N          submissions (default a million)
//   --moves=N         row moves per repetition of the move figures (default 1000)
//   --figures=FILE    also writes the summary's figures there, tab-separated
//   --check           names each goal missed after the summary and exits with 3 if any was
//   --goals           prints the goals' table, tab-separated (figure, ratio, from rows), and exits
//   --peers           runs the peer table instead (peers/PeerRuns.h): --runs=N turns (default 5),
//                     the figures tab-separated to --figures
#include "AnswerBenchmarks.h"
#include "BenchData.h"
#include "DecodeBenchmarks.h"
#include "Goals.h"
#include "ListBenchmarks.h"
#include "MoveBenchmarks.h"
#include "OpenBenchmarks.h"
#include "PaneBenchmarks.h"
#include "peers/PeerRuns.h"
#include "ProcessBenchmarks.h"
#include "RatioReporter.h"
#include "TestCluster.h"
#include "WindowBenchmarks.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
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

// Removes the --name=value options of `defaults` from the arguments and returns their values.
std::map<std::string, std::string> takeOptions(int& argc, char** argv, std::map<std::string, std::string> defaults)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        bool taken = false;
        for (auto& [name, value] : defaults) {
            const std::string prefix = "--" + name + "=";
            if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
                value = argv[i] + prefix.size();
                taken = true;
            }
        }
        if (!taken)
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return defaults;
}

// Removes `flag` from the arguments; whether it was there.
bool takeFlag(int& argc, char** argv, const char* flag)
{
    const auto end = std::remove_if(argv + 1, argv + argc, [&](const char* arg) { return std::strcmp(arg, flag) == 0; });
    const bool found = end != argv + argc;
    argc = int(end - argv);
    argv[argc] = nullptr;
    return found;
}

const int goalsMissed = 3;

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args = withDefaults(argc, argv);
    int count = int(args.size()) - 1;
    if (takeFlag(count, args.data(), "--goals")) {
        for (const Goal& goal : goals())
            std::cout << goal.figure << '\t' << goal.ratio << '\t' << goal.fromRows << '\n';
        return 0;
    }
    const bool check = takeFlag(count, args.data(), "--check");
    const bool peers = takeFlag(count, args.data(), "--peers");
    benchmark::Initialize(&count, args.data());
    const auto options =
        takeOptions(count, args.data(), {{"rows", "1000000"}, {"moves", "1000"}, {"runs", "5"}, {"figures", ""}});
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    const int rows = std::atoi(options.at("rows").c_str());
    const int moves = std::atoi(options.at("moves").c_str());
    const int runs = std::atoi(options.at("runs").c_str());
    if (rows < 2 || moves < 1 || runs < 1) {
        std::cerr << "--rows must be at least 2, --moves and --runs at least 1\n";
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
        if (peers) {
            std::ofstream figures;
            if (!options.at("figures").empty())
                figures.open(options.at("figures"));
            PeerRuns(cluster).run(runs, rows, std::cout, figures.is_open() ? &figures : nullptr);
            if (!options.at("figures").empty() && !figures)
                throw std::runtime_error("cannot write " + options.at("figures"));
            benchmark::Shutdown();
            return 0;
        }
        TestCluster small;
        small.start();
        fillSubmissions(small, WindowBenchmarks::smallRows);

        OpenBenchmarks benchmarks(cluster);
        benchmarks.registerAll();
        WindowBenchmarks window(cluster, small);
        window.registerAll(moves);
        ProcessBenchmarks processes(cluster, window.windowSize());
        processes.registerAll();
        registerDecodeBenchmarks();
        registerPaneBenchmarks();
        MoveBenchmarks moves(cluster);
        moves.registerAll();
        ListBenchmarks lists(cluster);
        lists.registerAll();
        AnswerBenchmarks answers(cluster);
        answers.registerAll();
        RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_Color : RatioReporter::OO_None, rows);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.printSummary(std::cout, std::to_string(rows) + " submissions");
        if (!options.at("figures").empty()) {
            std::ofstream figures(options.at("figures"));
            reporter.writeFigures(figures);
            if (!figures)
                throw std::runtime_error("cannot write " + options.at("figures"));
        }
        if (check) {
            const auto missed = reporter.missed();
            for (const RatioReporter::Miss& miss : missed) {
                std::cout << "goal missed: " << miss.figure << ": ";
                if (miss.ratio > 0)
                    std::cout << miss.ratio << "x, the goal ≤ " << miss.goal << "x\n";
                else
                    std::cout << "no figure (the benchmark failed or did not run)\n";
            }
            if (!missed.empty()) {
                benchmark::Shutdown();
                return goalsMissed;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "verolita_bench: " << e.what() << '\n';
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
