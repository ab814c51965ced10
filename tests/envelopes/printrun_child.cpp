// Runs "Печать" with postal identifiers over the base folder it is given, for every recipient
// marked there, and is killed by the test at a point the test chooses:
//   midway   - says "midway" once the second log row is stored, inside the run's transaction;
//   afterlog - goes on past the log and says the next box it meets ("forms" for the postal
//              forms question, "error" for an error box).
// Either way it first says "issued" once the identifiers are issued and waits for a line on
// its input, so that the test can make the identifier file busy before the run goes on.
#include "data/cursor.h"
#include "data/tdm.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopeoutput.h"
#include "envelopes/envelopeshpibox.h"
#include "envelopes/printrun.h"
#include "envelopes/tformvibor.h"
#include "platform/prompter.h"
#include "printing/applicationprinter.h"
#include "tests/support/killedchild.h"
#include "tests/support/modaldriver.h"
#include "tracking/shpiprinting.h"
#include "tracking/shpistore.h"

#include <QAbstractButton>
#include <QApplication>

#include <cstdio>

namespace {

class TalkingPrompter : public Prompter
{
public:
    void information(QWidget*, const QString& text) override
    {
        if (!text.contains(QStringLiteral("Осталось идентификаторов")))
            return;
        std::puts("issued");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            std::exit(3);
    }
    bool confirm(QWidget*, const QString& text) override
    {
        if (text.contains(QStringLiteral("почтовые формы")))
            sayAndWaitToBeKilled("forms");
        return true;
    }
    void error(QWidget*, const QString&) override { sayAndWaitToBeKilled("error"); }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    const bool midway = qstrcmp(argv[2], "midway") == 0;
    TalkingPrompter prompter;
    Prompter::setInstance(&prompter);

    TDM dm;
    dm.DataModuleCreate(base);
    ApplicationPrinter printer;
    printer.setPdfOutput(base + QStringLiteral("/envelopes.pdf"));
    EnvelopeChoice choice;
    choice.printShpi = true;
    EnvelopeOutput output(dm, printer, base);
    TFormVibor dialog(dm, choice, output);
    PrintRun run(dm, dialog, output, choice, {}, nullptr);
    run.setToday([] { return QDate(2026, 12, 15); });
    ShpiStore store(base + QStringLiteral("/db"));
    ShpiPrinting shpi(store, base);
    EnvelopeShpiBox::addPlaces(shpi, output);
    run.setShpi(&shpi);

    int logged = 0;
    if (midway)
        dm.PrintDaY()->setAfterPost([&logged](Cursor&) {
            if (++logged == 2)
                sayAndWaitToBeKilled("midway");
        });
    ModalDriver driver;
    driver.onNextModal([](QDialog* d) {
        if (auto* print = d->findChild<QAbstractButton*>(QStringLiteral("sBitBtnPrint")))
            print->click();
    });
    run.sBitBtn5Click();
    sayAndWaitToBeKilled("finished");
}
