/*
 * Tests FilterExpression::parse on its own with a three-field resolver, then through a Klient
 * cursor. Valid expressions are matched against one fixed row, each malformed one must throw
 * DataError, and a cursor given a bad filter must keep the filter it had.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/filterexpression.h"
#include "data/tdm.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QtTest>

namespace {

// The fields known to the resolver. A row's values are given in this same order.
const QStringList kFields = {"MetPrint", "MetZakaz", "Name"};

// Maps a field name to its place in kFields, ignoring case, and returns -1 when the name is
// unknown. The "unknown field" case relies on that -1 being refused.
int resolve(const QString& field)
{
    for (int i = 0; i < kFields.size(); ++i) {
        if (kFields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

class TestFilterExpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each valid expression is tried on one row: MetPrint "True", MetZakaz "False",
    // Name "O'Brien".
    void validExpressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("matches");
        // clang-format off: one expression per line reads better than a column of values.
        QTest::newRow("equal") << "MetPrint='True'" << true;
        // Double quotes delimit constants too. The result is false because MetZakaz holds "False".
        QTest::newRow("double quotes") << "MetZakaz=\"True\"" << false;
        QTest::newRow("not equal") << "MetZakaz<>'True'" << true;
        QTest::newRow("or") << "MetZakaz='True' or MetPrint='True'" << true;
        QTest::newRow("OR upper case") << "MetZakaz='True' OR MetZakaz='x'" << false;
        QTest::newRow("and") << "MetPrint='True' and MetZakaz='True'" << false;
        // Read as (x and y) or MetPrint='True' this is true. Grouped the other way it would be
        // false and (… or true), which is false.
        QTest::newRow("and binds tighter")
            << "MetZakaz='x' and MetZakaz='y' or MetPrint='True'" << true;
        // A doubled quote inside a constant stands for one quote, so the constant matches O'Brien.
        QTest::newRow("parentheses")
            << "(MetZakaz='True' or MetPrint='True') and Name='O''Brien'" << true;
        QTest::newRow("field case") << "metprint='True'" << true;
        QTest::newRow("value is case-sensitive") << "MetPrint='true'" << false;
        QTest::newRow("blanks around") << "  MetPrint = 'True'  " << true;
        // Name holds O'Brien, so the empty constant does not match it.
        QTest::newRow("empty constant") << "Name=''" << false;
        // clang-format on
    }
    void validExpressions()
    {
        QFETCH(QString, expression);
        QFETCH(bool, matches);
        const auto parsed = FilterExpression::parse(expression, resolve);
        const QStringList row = {"True", "False", "O'Brien"};
        // The accessor hands the expression the row's value at the index that resolve gave the
        // field.
        QCOMPARE(parsed->matches([&](int field) { return row.at(field); }), matches);
    }

    // Every malformed expression is the data layer's error, never a read past its tokens.
    void malformedExpressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("field only") << "MetPrint";
        QTest::newRow("field and operator") << "MetPrint=";
        QTest::newRow("operator only") << "=";
        QTest::newRow("constant only") << "'True'";
        QTest::newRow("constant first") << "'True'=MetPrint";
        QTest::newRow("unquoted constant") << "MetPrint=True";
        QTest::newRow("dangling or") << "MetPrint='True' or";
        QTest::newRow("dangling and") << "MetPrint='True' and";
        QTest::newRow("leading or") << "or MetPrint='True'";
        QTest::newRow("two terms") << "MetPrint='True' MetZakaz='True'";
        QTest::newRow("unclosed parenthesis") << "(MetPrint='True'";
        QTest::newRow("empty parentheses") << "()";
        QTest::newRow("extra close") << "MetPrint='True')";
        QTest::newRow("unclosed quote") << "MetPrint='True";
        QTest::newRow("unknown field") << "Nope='1'";
        QTest::newRow("unknown character") << "MetPrint=='True'";
        QTest::newRow("like") << "MetPrint like 'T%'";
        QTest::newRow("blank only") << "   ";
    }
    void malformedExpressions()
    {
        QFETCH(QString, expression);
        // parse itself must throw for every one of these, so no partial expression is ever
        // returned.
        QVERIFY_THROWS_EXCEPTION(DataError, FilterExpression::parse(expression, resolve));
    }

    // On the cursor a refused expression leaves the filter in force as it was.
    void cursor_refusedExpression_keepsPreviousFilter()
    {
        TestInstall install;
        QVERIFY2(install.isValid(), qPrintable(install.error()));
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor* k = dm.Klient();
        addTestRecipient(*k, QStringLiteral("Первый"), {{"MetPrint", "True"}});
        addTestRecipient(*k, QStringLiteral("Второй"));
        k->setFilter(QStringLiteral("MetPrint='True'"));
        k->setFiltered(true);
        // Only the first row has MetPrint "True", so one row passes.
        QCOMPARE(k->recordCount(), 1);
        // A bare field name is refused by setFilter itself, at once.
        QVERIFY_THROWS_EXCEPTION(DataError, k->setFilter(QStringLiteral("MetPrint")));
        // After the throw, the old filter text and its rows stay in force.
        QCOMPARE(k->filter(), QStringLiteral("MetPrint='True'"));
        QCOMPARE(k->recordCount(), 1);
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Первый"));
    }
};

QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filterexpression.moc"
