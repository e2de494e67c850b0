// Keystroke to updated captions: a key typed into the subnet-count field of
// the real network details window, through Qt's event delivery, the change
// handling, the refresh and the repaint that follows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "form1.h"

namespace {

void BM_KeystrokeToCaptions(benchmark::State& state) {
    maskcraft::NetworkPlan plan;
    maskcraft::Form1 form(plan);
    form.show();
    QTest::keyClicks(form.findChild<QLineEdit*>("Text1"), "172");
    QLineEdit* count = form.findChild<QLineEdit*>("Text5");
    const QLabel* increment = form.findChild<QLabel*>("Label8");
    bool typed = false;
    for (auto _ : state) {
        // Alternately "6" and back to empty, so every key changes the captions.
        QTest::keyClick(count, typed ? Qt::Key_Backspace : Qt::Key_6);
        QCoreApplication::processEvents();
        typed = !typed;
        benchmark::DoNotOptimize(increment->text().size());
    }
    if (increment->text() != (typed ? "32" : "")) state.SkipWithError("the captions did not follow the keys");
}
BENCHMARK(BM_KeystrokeToCaptions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
