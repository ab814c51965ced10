// One long text laid out by the report engine, at 10 KB, 100 KB and 1 MB: in a fixed box of a
// few lines, in a box that grows with its text, and with the fit check shrinking it. Wrapping
// must stay linear in the text's length.
#include "report/report.h"
#include "report/reportlayouter.h"
#include "tests/report/listrowsource.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

namespace {

QString addressText(qsizetype length)
{
    const QString words =
        QStringLiteral("Иванову Ивану Ивановичу, Москва, ул. Тверская, д. 1, кв. 2; ");
    QString text = words.repeated(length / words.size() + 1);
    text.truncate(length);
    return text;
}

double layOutSeconds(const QString& text, ReportElement::Sizing sizing, double minScale)
{
    Report report(QStringLiteral("bench"));
    report.page().size = QSizeF(229, 162); // C5, landscape
    report.setDetailSource(QStringLiteral("rows"));
    ReportElement element;
    element.name = QStringLiteral("name");
    element.kind = ReportElement::Kind::DataText;
    element.source = QStringLiteral("rows");
    element.field = QStringLiteral("name");
    element.rect = QRectF(100, 60, 110, 25);
    element.sizing = sizing;
    element.font.family = QStringLiteral("Liberation Sans");
    element.font.points = 14;
    element.checkFit = minScale < 1;
    element.minFontScale = minScale;
    report.addBand(ReportBand::Type::Detail, 150).elements = {element};
    ListRowSource row({{{QStringLiteral("name"), text}}});
    ReportLayouter layouter;
    QElapsedTimer timer;
    timer.start();
    layouter.layout(report, {{QStringLiteral("rows"), &row}});
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    for (const qsizetype length : {10'000, 100'000, 1'000'000}) {
        const QString text = addressText(length);
        std::printf("bench_textlayout: %7lld characters: fixed box %.3f s, growing box %.3f s, "
                    "fit check down to 70 %% %.3f s\n",
                    static_cast<long long>(length),
                    layOutSeconds(text, ReportElement::Sizing::Fixed, 1),
                    layOutSeconds(text, ReportElement::Sizing::AutoHeight, 1),
                    layOutSeconds(text, ReportElement::Sizing::Fixed, 0.7));
        std::fflush(stdout);
    }
    return 0;
}
