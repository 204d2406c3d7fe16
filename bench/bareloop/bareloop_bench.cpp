// The machine's own limit beside the generators' figures: a bare loop on absolute deadlines at 1 ms,
// analysed as the generators' edges are (EdgeAnalysis.h), for BENCH_SECONDS (default 10): at normal
// priority, and under SCHED_FIFO 10 where this process may take it.
#include "EdgeAnalysis.h"

#include <QByteArray>

using namespace std::chrono_literals;

int main() {
    const Nanos duration =
        std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(benchSeconds(10.0)));
    const std::vector<Nanos> lengths{1ms};
    const ThreadScheduling fifo{SCHED_FIFO, 10};
    bench::BareRun run = bench::bareLoop(lengths, duration, &fifo);
    if (!run.edges.empty()) {
        bench::printResult("bare_loop",
                           bench::analyseEdges(run.edges, run.firstDue, lengths, bench::Grid::Fixed),
                           fifo.name(), 0);
        return 0;
    }
    run = bench::bareLoop(lengths, duration);
    bench::printResult("bare_loop", bench::analyseEdges(run.edges, run.firstDue, lengths, bench::Grid::Fixed),
                       ThreadScheduling{}.name(), 0);
    return 0;
}
