// 1000 C5 envelopes to PDF through the batch mode: pages per second and peak memory.
#include "envelopes/envelopebatchexport.h"
#include "tests/envelopes/envelopefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTextStream>

#include <cstdio>

namespace {

// Peak resident memory of this process so far, in MB.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    constexpr int kEnvelopes = 1000;
    QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));

    EnvelopeFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(fixture.error()));
        return 1;
    }
    QImage logo(300, 150, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    logo.save(fixture.baseFolder() + QStringLiteral("/logo.bmp"));
    fixture.addSender(QStringLiteral("ООО «Ромашка»"), true, QStringLiteral("logo.bmp"));
    for (int i = 0; i < kEnvelopes; ++i) {
        fixture.addRecipient(QStringLiteral("Получатель номер %1 Иванов Иван Иванович").arg(i),
                             QStringLiteral("%1").arg(101000 + i),
                             QStringLiteral("г. Москва, ул. Тверская, д. %1, кв. %2")
                                 .arg(i % 200 + 1)
                                 .arg(i % 97 + 1),
                             QStringLiteral("True"),
                             i % 2 ? QStringLiteral("True") : QStringLiteral("False"));
    }
    fixture.close();
    const double peakBefore = peakMegabytes();

    const QString output = fixture.baseFolder() + QStringLiteral("/envelopes.pdf");
    QDir::setCurrent(fixture.baseFolder());
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QElapsedTimer timer;
    timer.start();
    const int code =
        EnvelopeBatchExport::run({QStringLiteral("Vozaziz"), QStringLiteral("--export-envelopes"),
                                  QStringLiteral("C5"), QStringLiteral("--output"), output},
                                 out, err);
    const double seconds = timer.nsecsElapsed() / 1e9;
    err.flush();
    if (code != 0) {
        std::fprintf(stderr, "batch failed (%d): %s\n", code, qPrintable(errText));
        return 1;
    }
    const double peak = peakMegabytes();
    std::printf("bench_envelopes: %d C5 envelopes to PDF in %.2f s: %.0f pages/s; "
                "peak memory %.1f MB (%.1f MB before the export); PDF %.1f MB\n",
                kEnvelopes, seconds, kEnvelopes / seconds, peak, peakBefore,
                QFile(output).size() / 1048576.0);
    if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF"))
        QFile::copy(output, qEnvironmentVariable("BENCH_KEEP_PDF"));
    return 0;
}
