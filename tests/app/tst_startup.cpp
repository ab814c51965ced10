#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/tformpoka.h"
#include "app/tformvozaziz.h"
#include "data/cursor.h"
#include "data/datafolderlock.h"
#include "data/tdm.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void addRow(Cursor* c, const QString& name, const QString& mark = {})
{
    addTestRecipient(*c, name,
                     mark.isEmpty() ? QVariantMap() : QVariantMap{{mark, QStringLiteral("True")}});
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY(m_install->isValid());
        if (QByteArray(QTest::currentTestFunction()) != "firstShow_withoutSender_asksForOne")
            QVERIFY(m_install->addCompleteSender());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_install->baseFolder());
    }
    void cleanup()
    {
        QDir::setCurrent(m_previous);
        m_install.reset();
    }

    void creation_setsInitialStateAndTexts()
    {
        const QString db = m_install->databaseFolder();
        writeFile(db + "/info.txt", "\xEF\xBB\xBFСлужба поддержки\r\nтел. 123");
        writeFile(db + "/poka.txt", "До свидания!");
        ProgramWindows windows;
        TFormVozaziz* main = windows.FormVozaziz();
        QCOMPARE(main->envelopeChoice.razmer, QStringLiteral("C5"));
        QVERIFY(!main->envelopeChoice.komu && !main->envelopeChoice.otkogo && main->info &&
                !main->metftp);
        QCOMPARE(main->baseFolder(), m_install->baseFolder());
        QCOMPARE(main->sLabelInfo()->text(), QStringLiteral("Служба поддержки\nтел. 123"));
        QCOMPARE(windows.FormPoka()->text(), QStringLiteral("До свидания!"));
        QCOMPARE(windows.FormPoka()->Timer1()->interval(), 2000);
        QVERIFY(windows.DM()->info()->isOpen());
    }

    void missingTexts_keepDefaults()
    {
        ProgramWindows windows;
        QCOMPARE(windows.FormPoka()->text(), QStringLiteral("\nДосвидания! \nЖелаем удачи!"));
        QVERIFY(!windows.FormVozaziz()->sLabelInfo()->text().isEmpty());
    }

    void firstShow_listsGroupsSorted()
    {
        {
            TDM dm;
            dm.DataModuleCreate(m_install->baseFolder());
            for (const char* g : {"Поставщики", "Клиенты", "Банки"})
                addRow(dm.Kateg(), QString::fromUtf8(g));
        }
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QComboBox* box = windows.FormVozaziz()->sComboBoxGruppa();
        windows.FormVozaziz()->show();
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("Банки"));
        QCOMPARE(box->itemText(2), QStringLiteral("Поставщики"));
        QVERIFY(prompter.shown().isEmpty());
    }

    void firstShow_withoutSender_asksForOne()
    {
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QString caption;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog) {
                caption = dialog->windowTitle();
                dialog->close();
            }
        });
        windows.FormVozaziz()->show();
        QCOMPARE(
            caption,
            QStringLiteral("Введите данные отправителя, они будут отображаться в поле «От кого»"));
    }

    // The first showing names the file that failed, once, instead of an error about a
    // table that merely stayed closed after it.
    void firstShow_namesTheFailedFileOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");   // text the one message must hold
        QTest::addColumn<bool>("groupsOpen"); // the group list is filled all the same
        QTest::newRow("no db folder") << "nodb"
                                      << "не найдена" << false;
        QTest::newRow("Klient.DB missing") << "rm:Klient.DB"
                                           << "«Klient.DB» не найден" << false;
        QTest::newRow("Klient.DB damaged") << "garble:Klient.DB"
                                           << "«Klient.DB»" << false;
        QTest::newRow("MyData.DB damaged") << "garble:MyData.DB"
                                           << "«MyData.DB»" << true;
    }
    void firstShow_namesTheFailedFileOnce()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        QFETCH(bool, groupsOpen);
        const QString target = m_install->databaseFolder() + u'/' + damage.section(u':', 1);
        if (damage == u"nodb")
            QVERIFY(QDir(m_install->databaseFolder()).removeRecursively());
        else if (damage.startsWith(u"rm:"))
            QVERIFY(QFile::remove(target));
        else
            writeFile(target, QByteArray(4096, 'x'));
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QVERIFY(prompter.shown().isEmpty()); // nothing is said before the window shows
        windows.FormVozaziz()->show();
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(named), qPrintable(errors.first()));
        QVERIFY(!errors.first().contains(QStringLiteral("Kateg")));
        QCOMPARE(prompter.shown().size(), 1);
        QCOMPARE(windows.DM()->Kateg()->isOpen(), groupsOpen);
        QVERIFY(windows.FormVozaziz()->isVisible());
    }

    // A second program on the same data folder is told so, in Russian, and does not start.
    void secondProgram_onSameFolder_isRefused()
    {
        ScriptedPrompter prompter;
        DataFolderLock first(m_install->databaseFolder());
        QVERIFY(lockDataFolderOrRefuse(first, nullptr));
        DataFolderLock second(m_install->databaseFolder());
        QVERIFY(!lockDataFolderOrRefuse(second, nullptr));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(QStringLiteral("уже работает другая копия программы")));
        // A folder that cannot hold a lock is no reason to refuse.
        DataFolderLock nowhere(m_install->root() + QStringLiteral("/nowhere/db"));
        QVERIFY(lockDataFolderOrRefuse(nowhere, nullptr));
        QCOMPARE(prompter.shown().size(), 1);
    }

    void close_clearsEveryMark_hidesWindow_farewellEnds()
    {
        ScriptedPrompter prompter;
        ProgramWindows windows;
        TDM* dm = windows.DM();
        addRow(dm->Klient(), QStringLiteral("Иванов"), QStringLiteral("MetPrint"));
        addRow(dm->Klient(), QStringLiteral("Петров"), QStringLiteral("MetZakaz"));
        addRow(dm->Klient(), QStringLiteral("Сидоров"), QStringLiteral("MetUvedomlenie"));
        dm->Klient()->setFilter(QStringLiteral("Name='Иванов'"));
        dm->Klient()->setFiltered(true);
        TFormVozaziz* main = windows.FormVozaziz();
        main->show();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(main->close());
        QVERIFY(timer.elapsed() >= 1900); // the farewell box stayed for its two seconds
        QVERIFY(!main->isVisible());
        QVERIFY(!windows.FormPoka()->isVisible());

        TDM fresh;
        fresh.DataModuleCreate(m_install->baseFolder());
        Cursor* k = fresh.Klient();
        QCOMPARE(k->recordCount(), 3);
        for (k->first(); !k->eof(); k->next()) {
            for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
                QCOMPARE(k->text(QLatin1String(mark)), QStringLiteral("False"));
        }
        QVERIFY(prompter.shown().isEmpty());
    }

    void close_withRecipientsClosed_reportsAndStillEnds()
    {
        QVERIFY(QFile::remove(m_install->databaseFolder() + "/Klient.DB"));
        ScriptedPrompter prompter;
        ProgramWindows windows;
        windows.FormPoka()->Timer1()->setInterval(10);
        TFormVozaziz* main = windows.FormVozaziz();
        main->show();
        prompter.clear();
        QVERIFY(main->close());
        QVERIFY(!main->isVisible());
        QCOMPARE(prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    }

private:
    std::unique_ptr<TestInstall> m_install;
    QString m_previous;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
