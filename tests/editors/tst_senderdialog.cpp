/*
 * Tests the sender data dialog and the commands around it. Deleting refuses on an empty table and
 * on the last sender, and otherwise asks and removes the current sender. A right click on the
 * square or a left click on its label clears or moves the default sender (the Met column). Opening
 * the dialog moves to the default sender and may send a new main caption. At startup an incomplete
 * first sender brings up the dialog with a prompt as its title, and later openings keep that
 * title. Each test gets a fresh fixture, drives the modal dialog through a step, and reads MyData
 * back from its file.
 */
#include "editors/tformmydata.h"
#include "tests/editors/editorsfixture.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Names of the stored senders whose Met is true, in file order; the toggle cases expect none or
// one.
QStringList defaults(const EditorsFixture& f)
{
    QStringList names;
    for (const auto& row : f.stored(Schema::myData(), {"Name", "Met"})) {
        if (row["Met"].toBool())
            names << row["Name"].toString();
    }
    return names;
}

} // namespace

class TestSenderDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<EditorsFixture>();
        QVERIFY(f->install.isValid());
        QVERIFY(f->myData()->isOpen());
    }
    void cleanup() { f.reset(); }

    void delete_refusedForEmptyOrLastSender_data()
    {
        QTest::addColumn<int>("senders");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << 0 << "Отправителей нет для удаления!";
        QTest::newRow("last") << 1 << "Последнего отправителя удалять нельзя!";
    }
    void delete_refusedForEmptyOrLastSender()
    {
        QFETCH(int, senders);
        QFETCH(QString, message);
        for (int i = 0; i < senders; ++i)
            f->addSender(QStringLiteral("ООО Ромашка"), QStringLiteral("101000"),
                         QStringLiteral("Москва"));
        // The default answer is yes, so a confirmation, had one been asked, would have deleted;
        // the test expects none to be asked.
        f->prompter.setDefaultAnswer(true);
        f->commands->FormMyData()->sButton2Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Information), QStringList{message});
        QVERIFY(f->prompter.texts(ScriptedPrompter::Kind::Confirm).isEmpty());
        QCOMPARE(f->stored(Schema::myData(), {"Name"}).size(), senders);
    }

    void delete_asksThenRemovesCurrent()
    {
        f->addSender(QStringLiteral("Первый"), QStringLiteral("101000"), QStringLiteral("А"));
        f->addSender(QStringLiteral("Второй"), QStringLiteral("101000"), QStringLiteral("Б"));
        // The current sender after the adds is the last one added, so the second row goes and the
        // first stays.
        f->prompter.queueAnswers({true});
        f->commands->FormMyData()->sButton2Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Confirm),
                 QStringList{QStringLiteral("Удалить отправителя?  ")});
        const auto rows = f->stored(Schema::myData(), {"Name"});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Name"].toString(), QStringLiteral("Первый"));
    }

    void addAndSave_storesSenderWithKeyNotDefault()
    {
        f->addSender(QStringLiteral("Первый"), QStringLiteral("101000"), QStringLiteral("А"));
        f->driver.onNextModal([](QDialog* d) {
            EditorsFixture::click(d, "sButton4");
            // The step clicks sButton4 and then sButton1; a second row is expected with Kod 2 and
            // Met false, so a new sender does not take the default mark.
            EditorsFixture::click(d, "sButton1");
        });
        f->commands->N7Click();
        const auto rows = f->stored(Schema::myData(), {"Kod", "Met"});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1]["Kod"].toInt(), 2);
        QCOMPARE(rows[1]["Met"].toBool(), false);
    }

    void toggle_clearsOrMovesTheDefault_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("onLabel");
        QTest::addColumn<QStringList>("defaultsAfter");
        QTest::addColumn<QString>("currentAfter");
        // The second sender starts as the default: clicking the current default clears it, and
        // clicking another sender moves the default there; the clicked sender stays current in
        // every case.
        QTest::newRow("square on current default")
            << "Второй" << false << QStringList() << "Второй";
        QTest::newRow("label on current default") << "Второй" << true << QStringList() << "Второй";
        QTest::newRow("square elsewhere") << "Третий" << false << QStringList{"Третий"} << "Третий";
        QTest::newRow("label elsewhere") << "Первый" << true << QStringList{"Первый"} << "Первый";
    }
    void toggle_clearsOrMovesTheDefault()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, onLabel);
        QFETCH(QStringList, defaultsAfter);
        QFETCH(QString, currentAfter);
        f->addSender(QStringLiteral("Первый"), QStringLiteral("101000"), QStringLiteral("А"));
        f->addSender(QStringLiteral("Второй"), QStringLiteral("101000"), QStringLiteral("Б"), true);
        f->addSender(QStringLiteral("Третий"), QStringLiteral("101000"), QStringLiteral("В"));
        TFormMyData* dialog = f->commands->FormMyData();
        auto* square = dialog->findChild<QLabel*>("Shape1");
        auto* label = dialog->findChild<QLabel*>("sLabel1");
        QVERIFY(square && label);
        QVERIFY(f->myData()->locate(QStringLiteral("Name"), clicked));
        // The square shows "x" only while the current sender is the default.
        QCOMPARE(square->text(), clicked == QStringLiteral("Второй") ? "x" : "");

        if (onLabel)
            QTest::mouseClick(label, Qt::LeftButton);
        else
            QTest::mouseClick(square, Qt::RightButton);

        QCOMPARE(defaults(*f), defaultsAfter);
        QCOMPARE(f->myData()->text(QStringLiteral("Name")), currentAfter);
        QCOMPARE(square->text(), defaultsAfter.isEmpty() ? "" : "x");
    }

    void toggle_onEmptyTable_makesNoSender()
    {
        // A click on an empty table must neither create a sender row nor show any box.
        QTest::mouseClick(f->commands->FormMyData()->findChild<QLabel*>("sLabel1"), Qt::LeftButton);
        QVERIFY(f->stored(Schema::myData(), {"Name"}).isEmpty());
        QVERIFY(f->prompter.shown().isEmpty());
    }

    void myDataCommand_captionRules_data()
    {
        QTest::addColumn<QString>("defaultName"); // empty: no default sender
        QTest::addColumn<QString>("caption");     // empty: caption not changed
        QTest::addColumn<QString>("currentAfter");
        // With a named default, opening the dialog makes it current and sends a caption that ends
        // with its name; with no default the cursor ends on the last sender; with a
        // whitespace-only name the default becomes current but no caption is sent.
        QTest::newRow("named default")
            << "ООО Ромашка"
            << "Marvento – программа для легкой печати конвертов - ООО Ромашка"
            << "ООО Ромашка";
        QTest::newRow("no default") << ""
                                    << ""
                                    << "Последний";
        QTest::newRow("blank-named default") << "   "
                                             << ""
                                             << "   ";
    }
    void myDataCommand_captionRules()
    {
        QFETCH(QString, defaultName);
        QFETCH(QString, caption);
        QFETCH(QString, currentAfter);
        f->addSender(QStringLiteral("Первый"), QStringLiteral("101000"), QStringLiteral("А"));
        if (!defaultName.isEmpty())
            f->addSender(defaultName, QStringLiteral("101000"), QStringLiteral("Б"), true);
        f->addSender(QStringLiteral("Последний"), QStringLiteral("101000"), QStringLiteral("В"));
        // Starts on the first row so that the move made by the command can be seen.
        f->myData()->first();
        QSignalSpy spy(f->commands.get(), &AddressBookCommands::mainCaptionChanged);
        f->driver.onNextModal([](QDialog* d) { d->close(); });
        f->commands->N7Click();
        QVERIFY(f->driver.seen());
        QCOMPARE(spy.size(), caption.isEmpty() ? 0 : 1);
        if (!caption.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), caption);
        QCOMPARE(f->myData()->text(QStringLiteral("Name")), currentAfter);
    }

    void myDataCommand_storesChangeLeftByCloseBox()
    {
        f->addSender(QStringLiteral("Первый"), QStringLiteral("101000"), QStringLiteral("А"));
        f->driver.onNextModal([](QDialog* d) {
            EditorsFixture::type(d->findChild<QWidget*>("sDBMemoPrm"), QStringLiteral("заметка"));
            // Unlike the recipient editor, the close box here stores what was typed into the notes
            // field.
            d->close();
        });
        f->commands->N7Click();
        QCOMPARE(f->stored(Schema::myData(), {"Prm"}).at(0)["Prm"].toString(),
                 QStringLiteral("заметка"));
    }

    void startupPrompt_whenFirstSenderIncomplete_data()
    {
        QTest::addColumn<int>("senders");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("adres");
        QTest::addColumn<bool>("prompted");
        QTest::newRow("no sender") << 0 << ""
                                   << ""
                                   << "" << true;
        // Each of name, index and address left empty on the first sender brings the prompt; only a
        // complete first sender does not.
        QTest::newRow("no index") << 1 << "ООО"
                                  << ""
                                  << "Москва" << true;
        QTest::newRow("no name") << 1 << ""
                                 << "101000"
                                 << "Москва" << true;
        QTest::newRow("no address") << 1 << "ООО"
                                    << "101000"
                                    << "" << true;
        QTest::newRow("complete") << 1 << "ООО"
                                  << "101000"
                                  << "Москва" << false;
    }
    void startupPrompt_whenFirstSenderIncomplete()
    {
        QFETCH(int, senders);
        QFETCH(QString, name);
        QFETCH(QString, index);
        QFETCH(QString, adres);
        QFETCH(bool, prompted);
        if (senders)
            f->addSender(name, index, adres);
        // A complete second sender does not matter: the current (first) one is looked at.
        f->addSender(QStringLiteral("Полный"), QStringLiteral("101000"), QStringLiteral("Б"));
        f->myData()->first();
        if (!senders) {
            // For the case without senders the first row is removed, which leaves the table empty.
            f->myData()->remove();
            QVERIFY(f->myData()->isEmpty());
        }

        QString titleShown;
        f->driver.onNextModal([&](QDialog* d) {
            titleShown = d->windowTitle();
            d->close();
        });
        // The command returns whether it showed the dialog, and when it does the dialog's title is
        // the prompt text.
        QCOMPARE(f->commands->promptForSenderIfIncomplete(), prompted);
        // Drops the step if no dialog was shown, so it cannot catch the next opening.
        f->driver.disarm();
        const QString prompt =
            QStringLiteral("Введите данные отправителя, они будут отображаться в поле «От кого»");
        QCOMPARE(titleShown, prompted ? prompt : QString());

        // The caption chosen at start stays for later openings.
        f->driver.onNextModal([&](QDialog* d) {
            titleShown = d->windowTitle();
            d->close();
        });
        f->commands->N7Click();
        // After a prompt, later openings keep the prompt as their title; otherwise the title is
        // "Мои данные".
        QCOMPARE(titleShown, prompted ? prompt : QStringLiteral("Мои данные"));
    }

private:
    std::unique_ptr<EditorsFixture> f;
};

QTEST_MAIN(TestSenderDialog)
#include "tst_senderdialog.moc"
