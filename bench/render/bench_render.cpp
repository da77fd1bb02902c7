// Prints the cost of rendering one caption message for the product's own TCP sign (render,
// centring on the sign, 4-bit and 1-bit BMP), of interpreting one message into the mimic and
// rolling it in, and of an idle show timer event. Run it without and with a log file, since
// every drawing call reports itself to the log.
//
// Usage: bench_render [--log]

#include "render/SignBitmap.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "render/SignPicture.h"
#include "support/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

QTextStream out(stdout);

// Calls fn a tenth as many times untimed, then times `iterations` calls and returns the mean in
// microseconds. For n = 20000 that is 2000 warm-up calls, and the result is total nanoseconds /
// 1000 / 20000. fn receives the loop index.
template <typename Fn> double MicrosecondsPer(int iterations, Fn&& fn) {
    for (int i = 0; i < iterations / 10; ++i)
        fn(i); // warm up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        fn(i);
    return double(timer.nsecsElapsed()) / 1000.0 / iterations;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool withLog = app.arguments().contains(QStringLiteral("--log"));
    // Holds the log file for the --log run and is removed when main returns.
    QTemporaryDir logDir;
    std::unique_ptr<TLog> log;
    if (withLog) {
        log = std::make_unique<TLog>(logDir.path());
        log->LogFileInitialise();
        // Every drawing call then writes to this log. InstallLog(nullptr) at the end clears it
        // before the unique_ptr destroys the log.
        InstallLog(log.get());
    }

    TSignFonts fonts;
    if (!fonts.LoadSignFonts()) {
        out << "the sign fonts did not load\n";
        return 1;
    }
    fonts.SelectFont(0);
    const StageFont& f = fonts.CurrentSignFont();
    SignCodes::TCaptionLineCodes codes;
    codes.FontIndex = 0;
    // Line height and gap come from font 0, the font selected just above.
    codes.LineHeight = f.Height;
    codes.LineGap = f.Above;
    codes.Justification = QStringLiteral("Centre");
    codes.Text = "HAMLET: \x1FTo be, or not to be,\x1F that is the question";
    const QByteArray message = SignCodes::CaptionLineMessage(fonts, codes, f.Name);

    out << "caption message: " << message.size() << " bytes, 16-pixel font, centred, with an italic span"
        << (withLog ? ", log file on" : ", no log file") << "\n";

    TSignRenderer renderer(fonts);
    // Each measured loop adds its results here, and the return value depends on it, so the
    // measured calls have an observable effect.
    qint64 sink = 0;
    const int n = 20000;
    // EncodeBmp is given RenderDepth(), so this setting picks the 4-bit BMP. The 1-bit setting
    // below also stays in force for the render-only run.
    renderer.SetRenderDepth(4);
    const double render4 = MicrosecondsPer(n, [&](int) {
        renderer.RenderCOMStringLumivanta(message, 384, 64);
        sink += EncodeBmp(MakeSignPicture(renderer.RenderPicture(), 384), renderer.RenderDepth()).size();
    });
    renderer.SetRenderDepth(1);
    const double render1 = MicrosecondsPer(n, [&](int) {
        renderer.RenderCOMStringLumivanta(message, 384, 64);
        sink += EncodeBmp(MakeSignPicture(renderer.RenderPicture(), 384), renderer.RenderDepth()).size();
    });
    const double renderOnly = MicrosecondsPer(n, [&](int) {
        renderer.RenderCOMStringLumivanta(message, 384, 64);
        sink += renderer.RenderPicture().height();
    });
    out << QStringLiteral(
               "RenderCOMStringLumivanta + 384-pixel sign picture + 4-bit BMP: %1 us per message\n")
               .arg(render4, 0, 'f', 2);
    out << QStringLiteral(
               "RenderCOMStringLumivanta + 384-pixel sign picture + 1-bit BMP: %1 us per message\n")
               .arg(render1, 0, 'f', 2);
    out << QStringLiteral("RenderCOMStringLumivanta alone:                               %1 us per message\n")
               .arg(renderOnly, 0, 'f', 2);

    // Starts at 0 and moves only when the idle loop advances it, so the mimic's time never depends
    // on the real clock.
    TManualClock clock(0);
    TSignMimic mimic(fonts, clock);
    const double interpret = MicrosecondsPer(n, [&](int) {
        mimic.DisplayCOMString(message);
        // Rolls until nothing is left to scroll in, so each call covers a full message,
        // interpretation plus every roll step.
        while (mimic.ScrollInHeight() > 0)
            mimic.RollUpMimic(); // 24 steps
    });
    const double rollStep = MicrosecondsPer(n, [&](int) {
        // Feeds a new line only once the previous roll has finished, so each timed call performs
        // exactly one real roll step.
        if (mimic.ScrollInHeight() == 0) mimic.DisplayCOMString("\r");
        mimic.RollUpMimic();
    });
    const double idle = MicrosecondsPer(n, [&](int) {
        // Advances by 100 per call, the spacing the printed label gives as 100 ms between show
        // timer events.
        clock.Advance(100);
        sink += mimic.ShowTimerRollUp();
    });
    out << QStringLiteral("DisplayCOMString + 24 roll steps:                             %1 us per message\n")
               .arg(interpret, 0, 'f', 2);
    out << QStringLiteral("one roll step:                                                %1 us\n")
               .arg(rollStep, 0, 'f', 2);
    out << QStringLiteral("idle show timer roll-up (every 100 ms):                       %1 us per event\n")
               .arg(idle, 0, 'f', 2);
    InstallLog(nullptr);
    // Exit code 0 unless sink happens to equal 42.
    return sink == 42 ? 1 : 0;
}
