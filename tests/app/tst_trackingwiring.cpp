#include "app/commandmap.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopeprinting.h"
#include "envelopes/tformvibor.h"
#include "mainwindowfixture.h"
#include "tests/support/modaldriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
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
        for (const char* handler : {"NZhurnalClick", "NShpiClick"}) {
            QString opened;
            ModalDriver driver;
            driver.onNextModal([&opened](QDialog* d) {
                opened = d->windowTitle();
                d->reject();
            });
            QVERIFY(commands->run(QString::fromLatin1(handler)));
            QVERIFY2(!opened.isEmpty(), handler);
        }
        QVERIFY(f.prompter().texts(ScriptedPrompter::Kind::Error).isEmpty());
    }

    // Ticking "Печатать ШПИ" is remembered for the next start of the program.
    void printShpiTick_isRemembered()
    {
        QString base;
        {
            MainWindowFixture f;
            QVERIFY(!f.window()->envelopeChoice.printShpi); // off by default
            auto* tick = f.windows().envelopes()->FormVibor()->findChild<QAbstractButton*>(
                QStringLiteral("sCheckBoxShpi"));
            QVERIFY(tick);
            tick->click();
            QVERIFY(f.window()->envelopeChoice.printShpi);
            ProgramWindows again; // a second start over the same folder
            QVERIFY(again.FormVozaziz()->envelopeChoice.printShpi);
            again.FormVozaziz()->Timer1()->stop();
        }
    }
};

QTEST_MAIN(TestTrackingWiring)
#include "tst_trackingwiring.moc"
