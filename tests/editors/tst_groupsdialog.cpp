/*
 * Drives the groups dialog, TFormKateg, that the address book commands open, over a new
 * EditorsFixture in each test. For runs through exec(), the fixture's ModalDriver is armed before
 * N27Click, so its step clicks and types inside the dialog's event loop. Other tests call the
 * form's slots or widgets directly and answer confirmations from the ScriptedPrompter queue.
 * Results are checked in the Kateg table file through a separate cursor, and in the grid's model
 * against the cursor's position, with QAbstractItemModelTester watching that model.
 */
#include "controls/cursortablemodel.h"
#include "editors/tformkateg.h"
#include "tests/editors/editorsfixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

class TestGroupsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new fixture per test gives a new install whose Kateg table starts empty.
    void init()
    {
        f = std::make_unique<EditorsFixture>();
        QVERIFY(f->install.isValid());
        QVERIFY(f->kateg()->isOpen());
    }
    void cleanup() { f.reset(); }

    void addTypeAndSave_storesTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << "Семья";
        // An empty name must still be stored as a row.
        QTest::newRow("empty name") << "";
    }
    void addTypeAndSave_storesTheName()
    {
        QFETCH(QString, name);
        // Armed before N27Click because exec() blocks until the dialog closes; name is captured by
        // reference, which holds because the step runs inside N27Click.
        f->driver.onNextModal([&](QDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Группы"));
            EditorsFixture::click(d, "sButton2");
            EditorsFixture::type(d->findChild<QLineEdit*>("sDBEditName"), name);
            // After sButton4 the typed row is found stored, so it has been posted by the time the
            // dialog closes.
            EditorsFixture::click(d, "sButton4");
        });
        f->commands->N27Click();
        // seen() records the dialog that came up, and the cast checks it was the groups form.
        QVERIFY(qobject_cast<TFormKateg*>(f->driver.seen()));
        const auto rows = f->stored(Schema::kateg(), {"Kod", "Name"});
        QCOMPARE(rows.size(), 1);
        // The first row in an empty table gets key 1.
        QCOMPARE(rows[0]["Kod"].toInt(), 1);
        QCOMPARE(rows[0]["Name"].toString(), name);
    }

    void pictureButtons_findTheirIcons()
    {
        // The icons come from the Qt resource system, so their paths start with ":/".
        for (const char* icon : {":/icons/add.svg", ":/icons/delete.svg", ":/icons/save.svg"})
            QVERIFY2(QFile::exists(QLatin1String(icon)), icon);
    }

    void openingAlone_createsNothing()
    {
        // Only sButton4 is clicked, with no row added, so the table must stay empty.
        f->driver.onNextModal([](QDialog* d) { EditorsFixture::click(d, "sButton4"); });
        f->commands->N27Click();
        QVERIFY(f->driver.seen());
        QVERIFY(f->stored(Schema::kateg(), {"Name"}).isEmpty());
    }

    void delete_emptyTableRefused()
    {
        // Called without showing the dialog; an empty table gives one information message and no
        // confirmation.
        f->commands->FormKateg()->sButton1Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Information),
                 QStringList{QStringLiteral("Категории нет для удаления!")});
        QVERIFY(f->prompter.texts(ScriptedPrompter::Kind::Confirm).isEmpty());
    }

    void delete_asksThenRemovesCurrentOnly_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void delete_asksThenRemovesCurrentOnly()
    {
        QFETCH(bool, yes);
        // Two rows share a name, so the check proves that delete removes the current row and not
        // every row with that name.
        for (const char* name : {"Друзья", "Работа", "Друзья"}) {
            f->kateg()->insert();
            f->kateg()->setValue(QStringLiteral("Name"), QString::fromUtf8(name));
            f->kateg()->post();
        }
        QVERIFY(f->kateg()->locate(QStringLiteral("Name"), QStringLiteral("Работа")));
        // The queued answer replies to the confirmation; "no" keeps all three rows.
        f->prompter.queueAnswers({yes});
        f->commands->FormKateg()->sButton1Click();
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Confirm),
                 QStringList{QStringLiteral("Удалить категорию ?,\nВы уверены?")});
        QStringList names;
        for (const auto& row : f->stored(Schema::kateg(), {"Name"}))
            names << row["Name"].toString();
        // Sorted because the order of rows in the file is not what is compared.
        names.sort();
        QCOMPARE(names, yes ? QStringList({"Друзья", "Друзья"})
                            : QStringList({"Друзья", "Друзья", "Работа"}));
    }

    void grid_followsCursorAndClickMovesIt()
    {
        // Posted out of order, yet row 0 of the grid shows "А", so the grid lists the rows sorted
        // by Name.
        for (const char* name : {"Б", "А", "В"}) {
            f->kateg()->insert();
            f->kateg()->setValue(QStringLiteral("Name"), QString::fromUtf8(name));
            f->kateg()->post();
        }
        auto* grid = f->commands->FormKateg()->findChild<QTableView*>("sDBGrid1");
        QVERIFY(grid);
        // The tester checks the model's consistency through every change below and reports
        // breaches as test failures.
        QAbstractItemModelTester tester(grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("А"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Получатель"));
        // The grid's current row equals the cursor's recNo.
        QCOMPARE(grid->currentIndex().row(), f->kateg()->recNo());

        // Picking row 1 in the grid moves the cursor to "Б".
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QCOMPARE(f->kateg()->text(QStringLiteral("Name")), QStringLiteral("Б"));

        // A row being added shows as an extra row until it is stored.
        f->kateg()->insert();
        QCOMPARE(grid->model()->rowCount(), 4);
        // The pending row is appended at index 3 and becomes current.
        QCOMPARE(grid->currentIndex().row(), 3);
        f->kateg()->setValue(QStringLiteral("Name"), QStringLiteral("Г"));
        QCOMPARE(grid->model()->index(3, 0).data().toString(), QStringLiteral("Г"));
        f->kateg()->cancel();
        // cancel drops the pending row, so the grid is back to three rows.
        QCOMPARE(grid->model()->rowCount(), 3);
    }

    // Clicking another row while a new one is being typed stores the new row, which sorts into
    // place under the mouse: the highlight must stay on the row that became current, so that
    // "Удалить" removes the row the user sees highlighted.
    void clickWhileAdding_highlightsTheCurrentRow_andDeletesIt()
    {
        for (const char* name : {"Банки", "Вишня"}) {
            f->kateg()->insert();
            f->kateg()->setValue(QStringLiteral("Name"), QString::fromUtf8(name));
            f->kateg()->post();
        }
        TFormKateg* dialog = f->commands->FormKateg();
        // Shown so that the mouse click lands on real viewport geometry.
        dialog->show();
        auto* grid = dialog->findChild<QTableView*>("sDBGrid1");
        EditorsFixture::click(dialog, "sButton2");
        EditorsFixture::type(dialog->findChild<QLineEdit*>("sDBEditName"), QStringLiteral("Аааа"));
        // The rectangle of "Банки", row 0, is taken while "Аааа" is still unsaved.
        const QRect banki = grid->visualRect(grid->model()->index(0, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, banki.center());

        QCOMPARE(f->kateg()->text(QStringLiteral("Name")), QStringLiteral("Банки"));
        const QModelIndexList selected = grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        // The only selected row must be the cursor's row, which holds "Банки".
        QCOMPARE(selected.first().row(), f->kateg()->recNo());
        QCOMPARE(selected.first().data().toString(), QStringLiteral("Банки"));

        f->prompter.queueAnswers({true});
        // With yes queued, the delete removes "Банки" and leaves the new row and "Вишня".
        EditorsFixture::click(dialog, "sButton1");
        QStringList names;
        for (const auto& row : f->stored(Schema::kateg(), {"Name"}))
            names << row["Name"].toString();
        names.sort();
        QCOMPARE(names, QStringList({"Аааа", "Вишня"}));
        dialog->hide();
    }

    void gridKeys_insertAddsRow_ctrlDeleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void gridKeys_insertAddsRow_ctrlDeleteAsksFirst()
    {
        QFETCH(bool, yes);
        auto* grid = f->commands->FormKateg()->findChild<QTableView*>("sDBGrid1");
        // The Insert key on the grid puts the cursor into Insert state.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(f->kateg()->state(), Cursor::State::Insert);
        f->kateg()->setValue(QStringLiteral("Name"), QStringLiteral("Друзья"));
        f->kateg()->post();
        f->prompter.queueAnswers({yes});
        // Ctrl+Delete asks exactly once, and yes removes the only row.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f->prompter.texts(ScriptedPrompter::Kind::Confirm).size(), 1);
        QCOMPARE(f->stored(Schema::kateg(), {"Name"}).size(), yes ? 0 : 1);
    }

private:
    // Rebuilt in init and released in cleanup for every test.
    std::unique_ptr<EditorsFixture> f;
};

QTEST_MAIN(TestGroupsDialog)
#include "tst_groupsdialog.moc"
