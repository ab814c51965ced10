/*
 * Drives the shelf-identifier range form through its widgets, the way a user would. A
 * ScriptedPrompter records every message the form raises, and the tests assert on those texts and
 * on the ShpiStore behind the form. The first test covers typed ranges and the refusal of a wrong
 * check digit. The second covers refusing to remove a range that has already had identifiers
 * issued from it. Each test builds its own TestInstall, so both start from fresh tables.
 */
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tracking/shpi.h"
#include "tracking/shpirangemodel.h"
#include "tracking/shpistore.h"
#include "tracking/tformshpi.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using Kind = ScriptedPrompter::Kind;

class TestTFormShpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Typing a range and pressing "Добавить" stores it; a wrong check digit is refused
    // with the digit it should have been, and nothing is stored.
    void addRange_typedByCountOrLast_wrongCheckDigitRefused()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        ScriptedPrompter prompter;
        TFormShpi window(store, 10);
        // Pins "today" to a fixed day, so any date-dependent behaviour of the form gives the same
        // result on every run.
        window.setToday([] { return QDate(2026, 12, 15); });
        // The tester checks the model's signals and indexes for consistency on every change made
        // during the test.
        QAbstractItemModelTester tester(window.model());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // An empty stock is below any warning level: said once on opening.
        QCOMPARE(prompter.texts(Kind::Information).size(), 1);
        // Drops the opening message so that the counts below only see messages caused by the Add
        // clicks.
        prompter.clear();

        auto* first = window.findChild<QLineEdit*>(QStringLiteral("firstEdit"));
        auto* add = window.findChild<QPushButton*>(QStringLiteral("addButton"));
        QTest::keyClicks(first, QStringLiteral("10100101000018"));
        add->click();
        // One refusal message and no error: a wrong check digit is reported to the user as
        // information.
        QCOMPARE(prompter.texts(Kind::Information).size(), 1);
        QVERIFY(prompter.texts(Kind::Information)[0].contains(QStringLiteral("должна быть 9")));
        QCOMPARE(store.ranges().size(), 0);

        first->clear();
        // Spaces inside the typed identifier are accepted, since this entry is expected to produce
        // a stored row.
        QTest::keyClicks(first, QStringLiteral("101001 01 00001 9"));
        window.findChild<QSpinBox*>(QStringLiteral("countSpin"))->setValue(20);
        add->click();
        QCOMPARE(window.model()->rowCount(), 1);
        QCOMPARE(window.model()->index(0, ShpiRangeModel::Last).data().toString(),
                 Shpi::make(QStringLiteral("10100101"), 20));

        // Switches to entering the range by its last identifier, so the count is worked out by the
        // form.
        window.findChild<QRadioButton*>(QStringLiteral("byLastRadio"))->click();
        QTest::keyClicks(first, Shpi::make(QStringLiteral("10100101"), 21));
        QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("lastEdit")),
                         Shpi::make(QStringLiteral("10100101"), 25));
        add->click();
        QCOMPARE(window.model()->rowCount(), 2);
        // The range from serial 21 to 25 inclusive holds 5 identifiers.
        QCOMPARE(window.model()->index(1, ShpiRangeModel::Count).data().toInt(), 5);
        // Nothing has been issued yet, so the remaining stock is 20 + 5 = 25.
        QCOMPARE(store.remaining(), 25);
        QVERIFY(prompter.texts(Kind::Error).isEmpty());
    }

    void removeRange_onlyWhileUnused()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        store.addRange(Shpi::make(QStringLiteral("10100101"), 1), 100, QDate(2026, 12, 1));
        store.issue({1}, QDate(2026, 12, 2));
        ScriptedPrompter prompter;
        // Any confirmation is answered yes, so only the form's own rule can keep the range.
        prompter.setDefaultAnswer(true);
        TFormShpi window(store, 10);
        window.show();
        // One of 100 has been issued, leaving 99, which is above the warning level of 10 passed to
        // the form, so no warning appears on opening.
        QVERIFY(prompter.texts(Kind::Information).isEmpty()); // 99 left, above 10
        auto* view = window.findChild<QTableView*>(QStringLiteral("rangeView"));
        view->setCurrentIndex(window.model()->index(0, 0));
        window.findChild<QPushButton*>(QStringLiteral("removeButton"))->click();
        // The range is still there, because one identifier from it has been issued.
        QCOMPARE(store.ranges().size(), 1);
        QVERIFY(
            prompter.texts(Kind::Information).last().contains(QStringLiteral("нельзя удалить")));
    }
};

QTEST_MAIN(TestTFormShpi)
#include "tst_tformshpi.moc"
