// What --record adds to a polling step: one window on a simulated encoder,
// its steps taken in turn with the recording attached and detached.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_form.h"
#include "app/recording.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/window_fixture.h"

namespace {

struct Stats {
    double median, p99, mean;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v)
        sum += x;
    return {v[v.size() / 2], v[size_t(double(v.size()) * 0.99)], sum / double(v.size())};
}

}   // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    SimFixture sim;
    WindowFixture window;
    if (!window.attach(sim, true)) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    Recording recording;
    QString why;
    if (!recording.open(dir.filePath(QStringLiteral("bench.csv")), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    // Polling on, its timer off: the steps run here, a cycle of four with the
    // recording, a cycle without, in turn.
    window->cbBeriEnkoder->setChecked(true);
    window->TimerBeriEnkoder->stop();
    std::vector<double> without, with;
    QElapsedTimer t;
    for (int i = 0; i < steps / 4; ++i) {
        for (bool record : {false, true}) {
            if (record)
                recording.attach(*window);
            for (int step = 0; step < 4; ++step) {
                t.start();
                window->BeriPozicijo();
                (record ? with : without).push_back(double(t.nsecsElapsed()) / 1e6);
            }
            recording.detach();
        }
    }
    if (window->ComID == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "a polling step failed\n");
        return 1;
    }
    // The recording's own share: a row written for a reply the window has
    // already decoded, without the line.
    recording.attach(*window);
    const QByteArray reply = QByteArray::fromHex("3100038bab");
    t.start();
    for (int i = 0; i < steps; ++i)
        emit window->replyDecoded(1, reply);
    const double rowMs = double(t.nsecsElapsed()) / 1e6 / steps;
    recording.detach();

    const Stats a = stats(without), b = stats(with);
    std::printf("polling step, %zu each, in turn: median / p99 / mean\n", with.size());
    std::printf("  without --record  %.3f / %.3f / %.3f ms\n", a.median, a.p99, a.mean);
    std::printf("  with --record     %.3f / %.3f / %.3f ms (%+.3f ms median)\n", b.median, b.p99, b.mean,
                b.median - a.median);
    std::printf("  one row written   %.4f ms\n", rowMs);
    return 0;
}
