/*
 * Checks that the tracking features are reachable from the main window and behave there. Two
 * command-map actions are present with their menu texts and each opens a dialog. The "Печатать
 * ШПИ" tick carries over to a second ProgramWindows started over the same folder. A damaged
 * Shpi.DB is reported once at start and then blocks a print that needs identifiers. Each test
 * builds its own MainWindowFixture. Dialogs are answered by ModalDriver callbacks registered
 * before the command that opens them, and shown messages are read back from the fixture's
 * ScriptedPrompter.
 */
#include "app/commandmap.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopeprinting.h"
#include "envelopes/tformvibor.h"
#include "mainwindowfixture.h"
#include "printing/applicationprinter.h"
#include "tests/support/modaldriver.h"
#include "tracking/shpisettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QTest>

class TestTrackingWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both entries are in their menus and open their windows.
    void menuEntries_openTheirWindows()
    {
        MainWindowFixture f;
        QVERIFY(f.isValid());
        CommandMap* commands = f.window()->commandMap();
        QAction* journal = commands->action(QStringLiteral("NZhurnal"));
        QAction* ranges = commands->action(QStringLiteral("NShpi"));
        QVERIFY(journal && ranges);
        QCOMPARE(journal->text(), QStringLiteral("Журнал отправлений"));
        QCOMPARE(ranges->text(), QStringLiteral("Идентификаторы ШПИ…"));
        // Each handler is run by name through the command map. The callback records the dialog's
        // title and rejects it, so run() can return. An empty title afterwards means the handler
        // opened no dialog.
        for (const char* handler : {"NZhurnalClick", "NShpiClick"}) {
            QString opened;
            // A new driver for each handler, with its callback set before run(), so the dialog is
            // answered as it opens instead of holding the test.
            ModalDriver driver;
            driver.onNextModal([&opened](QDialog* d) {
                opened = d->windowTitle();
                d->reject();
            });
            QVERIFY(commands->run(QString::fromLatin1(handler)));
            QVERIFY2(!opened.isEmpty(), handler);
        }
        // Neither handler may have shown an error while opening its window.
        QVERIFY(f.prompter().texts(ScriptedPrompter::Kind::Error).isEmpty());
    }

    // Ticking "Печатать ШПИ" is remembered for the next start of the program.
    void printShpiTick_isRemembered()
    {
        QString base;
        {
            MainWindowFixture f;
            QVERIFY(!f.window()->envelopeChoice.printShpi); // off by default
            // The tick is found by object name inside the envelope choice form, and clicking it
            // must update envelopeChoice.printShpi at once.
            auto* tick = f.windows().envelopes()->FormVibor()->findChild<QAbstractButton*>(
                QStringLiteral("sCheckBoxShpi"));
            QVERIFY(tick);
            tick->click();
            QVERIFY(f.window()->envelopeChoice.printShpi);
            ProgramWindows again; // a second start over the same folder
            QVERIFY(again.FormVozaziz()->envelopeChoice.printShpi);
            // The second instance's Timer1 is stopped before the scope that owns both instances
            // ends.
            again.FormVozaziz()->Timer1()->stop();
        }
    }

    // A damaged identifier file is said at start, with the file named; a print that needs
    // identifiers is then refused with the reason and prints nothing; the file is not touched.
    void damagedIdentifierFile_saidAtStart_printWithIdentifiersRefused()
    {
        QString path;
        // 4096 bytes of 'x' are kept in a variable so the file's content can be compared byte for
        // byte after the refused print.
        const QByteArray damaged(4096, 'x');
        // The setup callback runs before the window is built, so the damaged file and the stored
        // tick are in place when the program starts.
        MainWindowFixture f([&](const TestInstall& install) {
            path = install.databaseFolder() + QStringLiteral("/Shpi.DB");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged);
            ShpiSettings(install.baseFolder()).setPrintShpi(true); // ticked in an earlier run
        });
        QVERIFY(f.window()->envelopeChoice.printShpi);
        f.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window()));
        // Exactly one error at start, and it must name both the file's full path and ШПИ.
        const QStringList atStart = f.prompter().texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(atStart.size(), 1);
        QVERIFY2(atStart[0].contains(path) && atStart[0].contains(QStringLiteral("ШПИ")),
                 qPrintable(atStart[0]));

        // One recipient marked MetZakaz gives the print dialog something to print.
        f.add(
            {QStringLiteral("Андреев"), QStringLiteral("101000"), QStringLiteral("Москва"), {}, {}},
            QStringLiteral("MetZakaz"));
        // The PDF target sits next to the damaged file; its absence later shows that no output was
        // produced.
        const QString pdf = path + QStringLiteral(".pdf");
        f.windows().printer()->setPdfOutput(pdf);
        // Questions are answered yes so only the refusal can stop the print, and the startup error
        // is cleared so it is not counted again.
        f.prompter().setDefaultAnswer(true);
        f.prompter().clear();
        ModalDriver driver;
        driver.onNextModal([](QDialog* d) {
            auto* print = d->findChild<QAbstractButton*>(QStringLiteral("sBitBtnPrint"));
            QVERIFY(print);
            print->click();
        });
        // sBitBtn5Click opens the dialog whose print button the callback clicks.
        QVERIFY(f.window()->commandMap()->run(QStringLiteral("sBitBtn5Click")));
        const QStringList refused = f.prompter().texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QStringLiteral("Печать с ШПИ невозможна")) &&
                     refused[0].contains(path),
                 qPrintable(refused[0]));
        // A refused print leaves no PDF, adds no row to PrintDaY and leaves the damaged file
        // unchanged.
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(f.dm()->PrintDaY()->recordCount(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
    }
};

QTEST_MAIN(TestTrackingWiring)
#include "tst_trackingwiring.moc"
