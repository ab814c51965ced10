/*
 * Tests the recipient editor dialog as the address book commands open it, with a fresh
 * EditorsFixture built in init and dropped in cleanup. A test arms the fixture's modal driver with
 * a step that runs inside the dialog once it is shown, and then calls a command: add, edit from
 * the menu or by double click, or delete. The step types into the dialog's widgets and clicks its
 * buttons. Afterwards the test reads the Klient table back from its file through f->stored, checks
 * the cursor's state, and checks the prompter's recorded boxes.
 */
#include "editors/tformpoluch.h"
#include "tests/editors/editorsfixture.h"
#include "tests/support/failingstore.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Columns read back from the Klient file; the four Met columns hold marks as the strings "True"
// and "False".
const QStringList kRecipientFields = {"Kod",      "Name",     "IndexPost", "Kateg",
                                      "MetPrint", "MetZakaz", "MetOpis",   "MetUvedomlenie"};

// Looks a widget up by object name and type; a wrong name or type gives nullptr.
template <typename T> T* child(QDialog* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}

} // namespace

class TestRecipientEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new fixture per test keeps tables, prompter records and driver steps from carrying over
    // between tests.
    void init()
    {
        f = std::make_unique<EditorsFixture>();
        QVERIFY(f->install.isValid());
        QVERIFY(f->klient()->isOpen());
    }
    void cleanup() { f.reset(); }

    void addRecipient_savedWithoutTyping_orDroppedByCloseBox_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("close box") << false;
    }
    // The step is armed before the command, so it runs once the editor is shown.
    void addRecipient_savedWithoutTyping_orDroppedByCloseBox()
    {
        QFETCH(bool, save);
        f->driver.onNextModal([&](QDialog* d) {
            if (save)
                EditorsFixture::click(d, "sButton4");
            else
                d->close();
        });
        // sBitBtn1Click adds a recipient; the dialog seen must be the recipient editor, and the
        // cursor must be back in Browse whichever way it was closed.
        f->commands->sBitBtn1Click();
        QVERIFY(qobject_cast<TFormPoluch*>(f->driver.seen()));
        QCOMPARE(f->klient()->state(), Cursor::State::Browse);

        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        // The close box drops the new row completely: nothing reaches the file and the cursor has
        // no rows either.
        if (!save) {
            QVERIFY(rows.isEmpty());
            QCOMPARE(f->klient()->recordCount(), 0);
            return;
        }
        // A save with nothing typed still stores one row: the first Kod is 1, Name is empty and
        // all four marks are "False".
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Kod"].toInt(), 1);
        QCOMPARE(rows[0]["Name"].toString(), QString());
        for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
            QCOMPARE(rows[0][QLatin1String(mark)].toString(), QStringLiteral("False"));
    }

    void editWithoutChange_leavesRowUntouched()
    {
        f->addRecipient(QStringLiteral("Иванов"), QStringLiteral("Друзья"));
        // Starts as Inactive so that an editor that never opened fails the comparison below.
        Cursor::State stateWhileOpen = Cursor::State::Inactive;
        f->driver.onNextModal([&](QDialog* d) {
            stateWhileOpen = f->klient()->state();
            QCOMPARE(child<QPlainTextEdit>(d, "sDBMemoName")->toPlainText(),
                     QStringLiteral("Иванов"));
            EditorsFixture::click(d, "sButton4");
        });
        f->commands->N35Click();
        QVERIFY(f->driver.seen());
        // Showing the row must not put it into edit: nothing is there to store.
        QCOMPARE(stateWhileOpen, Cursor::State::Browse);
        QCOMPARE(f->klient()->state(), Cursor::State::Browse);
    }

    void editTyped_savedOrDroppedByCloseBox_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("close box") << false;
    }
    void editTyped_savedOrDroppedByCloseBox()
    {
        QFETCH(bool, save);
        f->addRecipient(QStringLiteral("Иванов"));
        f->driver.onNextModal([&](QDialog* d) {
            auto* index = child<QLineEdit>(d, "sDBEditIndex");
            // The editor opens with the keyboard focus on the index field.
            QVERIFY(index->hasFocus());
            // Nine digits are typed and six are kept, so the index field takes at most six
            // characters.
            EditorsFixture::type(index, QStringLiteral("123456789"));
            QCOMPARE(index->text(), QStringLiteral("123456"));
            child<QPlainTextEdit>(d, "sDBMemoName")->setPlainText(QStringLiteral("Петров"));
            if (save)
                EditorsFixture::click(d, "sButton4");
            else
                d->close();
        });
        // A double click on the grid opens the same editor on the current row as the menu command
        // does.
        f->commands->DBCtrlGrid1DblClick();
        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Name"].toString(),
                 save ? QStringLiteral("Петров") : QStringLiteral("Иванов"));
        // IndexPost stays empty after the close box because the helper that added the row left it
        // empty.
        QCOMPARE(rows[0]["IndexPost"].toString(), save ? QStringLiteral("123456") : QString());
        // The cursor must show what the file holds, so a dropped edit is cancelled in memory as
        // well.
        QCOMPARE(f->klient()->text(QStringLiteral("Name")), rows[0]["Name"].toString());
    }

    // A save that fails (a full disk) is reported and keeps what was typed on screen and
    // pending: saved once there is room, or dropped by the close box.
    void editTyped_failedSave_keepsTypedText_data()
    {
        QTest::addColumn<bool>("saveAgain");
        QTest::newRow("saved again") << true;
        QTest::newRow("then the close box") << false;
    }
    void editTyped_failedSave_keepsTypedText()
    {
        QFETCH(bool, saveAgain);
        f->addRecipient(QStringLiteral("Иванов"));
        Cursor* klient = f->klient();
        // The Klient cursor is closed, given a FailingStore over the real SQLite store of the same
        // file, and reopened; the test relies on that store refusing the save until allowAll is
        // called.
        klient->close();
        const auto store = std::make_shared<FailingStore>(
            std::make_shared<SqliteTableStore>(
                f->install.databaseFolder(), QStringLiteral("Klient.DB"), QStringLiteral("Klient")),
            0);
        klient->setStore(store);
        klient->open();
        f->driver.onNextModal([&](QDialog* d) {
            auto* name = child<QPlainTextEdit>(d, "sDBMemoName");
            name->setPlainText(QStringLiteral("Петров"));
            EditorsFixture::type(child<QLineEdit>(d, "sDBEditIndex"), QStringLiteral("101000"));
            EditorsFixture::click(d, "sButton4");
            // The failed save gives exactly one error box and leaves the dialog open with both
            // typed values, and the cursor stays in Edit, so the change is still pending.
            QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
            QVERIFY(d->isVisible());
            QCOMPARE(name->toPlainText(), QStringLiteral("Петров"));
            QCOMPARE(child<QLineEdit>(d, "sDBEditIndex")->text(), QStringLiteral("101000"));
            QCOMPARE(klient->state(), Cursor::State::Edit);
            // From here writes go through, so a second save stores the pending change and the
            // close box cancels it.
            store->allowAll();
            if (saveAgain)
                EditorsFixture::click(d, "sButton4");
            else
                d->close();
        });
        f->commands->N35Click();
        QVERIFY(f->driver.seen());
        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Name"].toString(),
                 saveAgain ? QStringLiteral("Петров") : QStringLiteral("Иванов"));
        QCOMPARE(rows[0]["IndexPost"].toString(), saveAgain ? QStringLiteral("101000") : QString());
        QCOMPARE(klient->text(QStringLiteral("Name")), rows[0]["Name"].toString());
    }

    void typedText_isCutToFieldAndKeptOnOneLineInIndex()
    {
        f->addRecipient(QStringLiteral("Иванов"));
        f->driver.onNextModal([&](QDialog* d) {
            auto* index = child<QLineEdit>(d, "sDBEditIndex");
            // A two-line clipboard pasted into the one-line index field arrives with the line
            // break turned into a space: "12\n34" becomes "12 34".
            QGuiApplication::clipboard()->setText(QStringLiteral("12\n34"));
            index->selectAll();
            index->paste();
            QCOMPARE(index->text(), QStringLiteral("12 34"));
            auto* name = child<QPlainTextEdit>(d, "sDBMemoName");
            name->selectAll();
            // 150 characters inserted into the name box leave 100, the length the stored row
            // keeps.
            name->insertPlainText(QString(150, QChar(u'Я')));
            // The box shows what the row keeps.
            QCOMPARE(name->toPlainText(), QString(100, QChar(u'Я')));
            EditorsFixture::click(d, "sButton4");
        });
        f->commands->N35Click();
        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        QCOMPARE(rows[0]["IndexPost"].toString(), QStringLiteral("12 34"));
        QCOMPARE(rows[0]["Name"].toString(), QString(100, QChar(u'Я')));
    }

    void keyboardOrder_startsAtIndex()
    {
        f->addRecipient(QStringLiteral("Иванов"));
        QStringList order;
        f->driver.onNextModal([&](QDialog* d) {
            QWidget* w = d->focusWidget();
            // Walks the tab chain from the focused widget and collects up to five names, skipping
            // widgets that take no Tab focus.
            for (int i = 0; i < 5 && w; ++i) {
                order << w->objectName();
                w = w->nextInFocusChain();
                while (w && (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
                    w = w->nextInFocusChain();
            }
            d->close();
        });
        f->commands->N35Click();
        QCOMPARE(order, QStringList({"sDBEditIndex", "sDBMemoName", "sDBMemoAdres", "sDBMemoPrm",
                                     "sDBLookupComboBoxKateg"}));
    }

    void noRowPassingFilter_editDoesNothing_deleteRefuses()
    {
        f->addRecipient(QStringLiteral("Иванов"));
        // The filter hides the only recipient, so the cursor has no current row although the file
        // still has one.
        f->klient()->setFilter(QStringLiteral("Name='Никто'"));
        f->klient()->setFiltered(true);
        for (auto command :
             {&AddressBookCommands::N35Click, &AddressBookCommands::DBCtrlGrid1DblClick}) {
            // A step is armed for each command so that any editor that did open would be closed
            // and recorded; disarm then drops the unused step before the next command.
            f->driver.onNextModal([](QDialog* d) { d->close(); });
            (f->commands.get()->*command)(); // an opened editor would have run the step by now
            f->driver.disarm();
            QVERIFY(!f->driver.seen());
        }
        // Delete with no visible row gives one information box and no confirmation, and the file
        // keeps its row.
        f->commands->N33Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Information),
                 QStringList{QStringLiteral("Получателей нет для удаления!")});
        QVERIFY(f->prompter.texts(ScriptedPrompter::Kind::Confirm).isEmpty());
        QCOMPARE(f->stored(Schema::klient(), kRecipientFields).size(), 1);
    }

    void delete_removesOnlyThatRecipientsLog_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("currentAfter");
        // Rows sort by name: removing the middle one leaves the cursor on the next name, removing
        // the last moves it back one, and answering no keeps it in place.
        QTest::newRow("middle, yes") << "Борисов" << true << "Власов";
        QTest::newRow("last, yes") << "Власов" << true << "Борисов";
        QTest::newRow("middle, no") << "Борисов" << false << "Борисов";
    }
    void delete_removesOnlyThatRecipientsLog()
    {
        QFETCH(QString, victim);
        QFETCH(bool, yes);
        QFETCH(QString, currentAfter);
        QHash<QString, int> kod;
        for (const char* name : {"Власов", "Андреев", "Борисов"}) {
            kod[QString::fromUtf8(name)] = f->addRecipient(QString::fromUtf8(name));
            // Two log rows per recipient, which the test expects to be tied to the recipient just
            // added (three recipients give six rows).
            for (int i = 0; i < 2; ++i) {
                f->dm.PrintDaY()->insert();
                f->dm.PrintDaY()->setValue(QStringLiteral("Razmer"), QStringLiteral("C5"));
                f->dm.PrintDaY()->post();
            }
        }
        QVERIFY(f->klient()->locate(QStringLiteral("Name"), victim));
        // The queued answer is taken by the one confirmation that delete asks.
        f->prompter.queueAnswers({yes});
        f->commands->N33Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Confirm),
                 QStringList{QStringLiteral("Удалить получателя? ")});

        QStringList names;
        for (const auto& row : f->stored(Schema::klient(), {"Name"}))
            names << row["Name"].toString();
        QCOMPARE(names.contains(victim), !yes);
        QCOMPARE(names.size(), yes ? 2 : 3);
        QList<int> logOwners;
        for (const auto& row : f->stored(Schema::printDay(), {"KodKlient"}))
            logOwners << row["KodKlient"].toInt();
        // Only the victim's two log rows go, so six become four; answering no keeps all six.
        QCOMPARE(logOwners.count(kod[victim]), yes ? 0 : 2);
        QCOMPARE(logOwners.size(), yes ? 4 : 6);
        QCOMPARE(f->klient()->text(QStringLiteral("Name")), currentAfter);
        // PrintDaY then shows two rows, the log of whichever recipient is current.
        QCOMPARE(f->dm.PrintDaY()->recordCount(), 2);
    }

    void delete_failingLogTable_keepsRecipientAndReports()
    {
        f->addRecipient(QStringLiteral("Иванов"));
        // With the log table closed, removing the recipient's log fails; one error box is expected
        // and the recipient stays both in the file and in the cursor.
        f->dm.PrintDaY()->close();
        f->prompter.queueAnswers({true});
        f->commands->N33Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
        QCOMPARE(f->stored(Schema::klient(), {"Name"}).size(), 1);
        QCOMPARE(f->klient()->recordCount(), 1);
    }

    void groupAddedInGroupsDialog_isOfferedAtOnce()
    {
        ModalDriver groupsDriver;
        f->driver.onNextModal([&](QDialog* editor) {
            auto* box = child<QComboBox>(editor, "sDBLookupComboBoxKateg");
            QCOMPARE(box->count(), 0);
            // A second driver is armed with the editor as the third argument, to catch the groups
            // dialog opened from inside the editor; its step clicks sButton2, types a group name
            // and saves with sButton4.
            groupsDriver.onNextModal(
                [&](QDialog* groups) {
                    EditorsFixture::click(groups, "sButton2");
                    EditorsFixture::type(child<QLineEdit>(groups, "sDBEditName"),
                                         QStringLiteral("Друзья"));
                    EditorsFixture::click(groups, "sButton4");
                },
                editor);
            EditorsFixture::click(editor, "sButton1");
            QVERIFY(groupsDriver.seen());
            // After the groups dialog closes, the group combo already lists the new group without
            // the editor being reopened.
            QCOMPARE(box->count(), 1);
            QCOMPARE(box->itemText(0), QStringLiteral("Друзья"));
            box->setFocus();
            // Key_Down selects the only item, which the save then stores as Kateg.
            QTest::keyClick(box, Qt::Key_Down);
            EditorsFixture::click(editor, "sButton4");
        });
        f->commands->sBitBtn1Click();
        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Kateg"].toString(), QStringLiteral("Друзья"));
    }

    void groupNotInTable_showsEmptyAndIsKept()
    {
        f->kateg()->insert();
        f->kateg()->setValue(QStringLiteral("Name"), QStringLiteral("Друзья"));
        f->kateg()->post();
        // The recipient's group is missing from the group table, which holds only one other name.
        f->addRecipient(QStringLiteral("Иванов"), QStringLiteral("Старая"));
        f->driver.onNextModal([&](QDialog* d) {
            auto* box = child<QComboBox>(d, "sDBLookupComboBoxKateg");
            QCOMPARE(box->count(), 1);
            // The combo lists the one group from the table and selects nothing (index -1).
            QCOMPARE(box->currentIndex(), -1);
            child<QPlainTextEdit>(d, "sDBMemoPrm")->setPlainText(QStringLiteral("заметка"));
            EditorsFixture::click(d, "sButton4");
        });
        f->commands->N35Click();
        const auto rows = f->stored(Schema::klient(), kRecipientFields);
        // A save made for another field keeps the stored group name although the combo showed
        // none.
        QCOMPARE(rows[0]["Kateg"].toString(), QStringLiteral("Старая"));
    }

private:
    std::unique_ptr<EditorsFixture> f;
};

QTEST_MAIN(TestRecipientEditor)
#include "tst_recipienteditor.moc"
