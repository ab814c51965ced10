/*
 * Tests SearchFilter over an address book opened anew for each test. init adds five recipients,
 * binds the filter to the recipient cursor's fields, installs its matches as the data module's
 * search test and turns search mode on. Each test sets text in one box and calls reapply, either
 * over all rows or only over the rows in view, then reads the names in view. The tests cover case
 * and letter matching, narrowing while typing, the print log following the current row, and the
 * filter staying in step with rows that are edited many times, removed and re-read.
 */
#include "data/cursor.h"
#include "data/tdm.h"
#include "recipients/searchfilter.h"
#include "tests/support/openaddressbook.h"
#include "tests/support/testrecipients.h"

#include <QtTest>

namespace {

// Walking from first moves the cursor. The names are sorted so comparisons do not depend on view
// order; matches sorts expected the same way.
QStringList namesInView(Cursor& klient)
{
    QStringList names;
    for (klient.first(); !klient.eof(); klient.next())
        names << klient.text(QStringLiteral("Name"));
    names.sort();
    return names;
}

} // namespace

// The search row's test over the folded copies the cursor keeps, and the narrowing of the
// rows in view while a search text grows.
class TestSearchFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_book = std::make_unique<OpenAddressBook>();
        QVERIFY2(m_book->open(), qPrintable(m_book->install.error()));
        m_dm = &m_book->dm;
        Cursor& k = *m_dm->Klient();
        // Columns are Name, Adres, IndexPost, Kateg and Prm; an empty string leaves the field
        // blank.
        const QList<QStringList> rows = {
            {"Иванов Иван", "Москва, ул. Ленина, 1", "101000", "Клиенты", ""},
            {"ЁЛКИН Пётр", "Тверь", "170000", "", "договор №5"},
            {"Müller GmbH", "Berlin, Straße 3", "", "Partner", ""},
            {"Ivanova Anna", "ул. Мира, 7", "", "", "VIP"},
            {"Иваново-Текстиль", "Иваново", "153000", "Клиенты", ""}};
        for (const QStringList& r : rows)
            addTestRecipient(
                k, r[0], {{"Adres", r[1]}, {"IndexPost", r[2]}, {"Kateg", r[3]}, {"Prm", r[4]}});
        // Resets the filter so text from an earlier test does not carry over. The search test
        // captures this, so each reapply reads m_search's current texts.
        m_search = SearchFilter();
        m_search.bindFields(k);
        m_dm->setSearchTest([this](const RowRef& row) { return m_search.matches(row); });
        SearchFilter::setSearchMode(*m_dm, true);
    }
    void cleanup() { m_book.reset(); }

    void matches_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const int name = SearchFilter::Recipient;
        // "иВАН" finds both Cyrillic names that start with Иван, in any case, but not the Latin
        // "Ivanova".
        QTest::newRow("cyrillic any case")
            << name << "иВАН" << QStringList{"Иваново-Текстиль", "Иванов Иван"};
        QTest::newRow("ё matches Ё") << name << "ёлкин" << QStringList{"ЁЛКИН Пётр"};
        // The Cyrillic е does not match ё, so this finds nothing.
        QTest::newRow("е is not ё") << name << "елкин" << QStringList{};
        QTest::newRow("latin any case") << name << "IVAN" << QStringList{"Ivanova Anna"};
        QTest::newRow("trimmed") << name << "  anna " << QStringList{"Ivanova Anna"};
        QTest::newRow("letter without a byte") << name << "müll" << QStringList{"Müller GmbH"};
        QTest::newRow("letter without a byte, other case")
            << name << "MÜLLER" << QStringList{"Müller GmbH"};
        QTest::newRow("sign without a byte")
            << int(SearchFilter::Note) << "№5" << QStringList{"ЁЛКИН Пётр"};
        // Only "ул. Мира, 7" holds "ул. м" once case is ignored.
        QTest::newRow("punctuation")
            << int(SearchFilter::Address) << "ул. м" << QStringList{"Ivanova Anna"};
        // "000" is in three of the indices: 101000, 170000 and 153000. The two blank indices do
        // not match.
        QTest::newRow("index") << int(SearchFilter::Index) << "000"
                               << QStringList{"Иваново-Текстиль", "Иванов Иван", "ЁЛКИН Пётр"};
        // Lower-case "клиент" matches the Kateg value "Клиенты" in two rows.
        QTest::newRow("group") << int(SearchFilter::Group) << "клиент"
                               << QStringList{"Иваново-Текстиль", "Иванов Иван"};
    }
    void matches()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        m_search.setText(SearchFilter::Box(box), text);
        SearchFilter::reapply(*m_dm);
        expected.sort();
        QCOMPARE(namesInView(*m_dm->Klient()), expected);
    }

    // Typing narrows the rows in view; at every step they are those a full pass finds,
    // also when a row in view was edited between keystrokes.
    void growingText_narrowsToWhatAFullPassFinds()
    {
        Cursor& k = *m_dm->Klient();
        QString typed;
        // Types the word one letter at a time, comparing the narrowed view with a full pass after
        // each letter.
        for (const QChar ch : QStringLiteral("иваново")) {
            typed += ch;
            // At "иван", a row in view is renamed but not posted, so the narrowing must also test
            // the edited value.
            if (typed == QStringLiteral("иван")) {
                // The user renames a row in view so that it no longer has the text.
                QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("Иванов Иван")));
                k.edit();
                k.setValue(QStringLiteral("Name"), QStringLiteral("Петров Иван"));
            }
            // setText returns true when the new text extends the old one, which lets the narrowing
            // over rows in view stand in for a full pass.
            QVERIFY(m_search.setText(SearchFilter::Recipient, typed));
            SearchFilter::reapply(*m_dm, SearchFilter::Scope::RowsInView);
            const QStringList narrowed = namesInView(k);
            SearchFilter::reapply(*m_dm);
            QCOMPARE(narrowed, namesInView(k));
        }
        // After the whole word, only the row named with "Иваново" remains.
        QCOMPARE(namesInView(k), QStringList{"Иваново-Текстиль"});
        // Deleting a letter widens: it is no narrowing.
        QVERIFY(!m_search.setText(SearchFilter::Recipient, QStringLiteral("иванов")));
    }

    // Narrowing moves the current row; the print log shown under it follows.
    void narrowing_movesThePrintLogWithTheCurrentRow()
    {
        Cursor& k = *m_dm->Klient();
        Cursor& log = *m_dm->PrintDaY();
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("Иванов Иван")));
        // Adds a log entry under the located recipient, so the log under that row holds one entry.
        log.insert();
        log.setValue(QStringLiteral("Razmer"), QStringLiteral("C5"));
        log.post();
        m_search.setText(SearchFilter::Recipient, QStringLiteral("ив"));
        SearchFilter::reapply(*m_dm);
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("Иванов Иван")));
        QCOMPARE(log.recordCount(), 1);
        // "иваново" extends "ив", so narrowing is allowed. The located row drops out, the current
        // row moves to the one left, and that row has no log entry.
        QVERIFY(m_search.setText(SearchFilter::Recipient, QStringLiteral("иваново")));
        SearchFilter::reapply(*m_dm, SearchFilter::Scope::RowsInView);
        QCOMPARE(k.text(QStringLiteral("Name")), QStringLiteral("Иваново-Текстиль"));
        QCOMPARE(log.recordCount(), 0);
    }

    // The folded copies follow the rows as they are stored, removed and re-read.
    void foldedCopies_followStoredRows()
    {
        Cursor& k = *m_dm->Klient();
        // Text set before the edits, so every post goes through while a search is active.
        m_search.setText(SearchFilter::Recipient, QStringLiteral("новое имя"));
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("Ivanova Anna")));
        // Many edits of one row leave old copies behind until the block is packed again.
        for (int i = 0; i < 800; ++i) {
            k.edit();
            k.setValue(QStringLiteral("Name"), QStringLiteral("Промежуточное имя номер %1 %2")
                                                   .arg(i)
                                                   .arg(QString(60, QLatin1Char('x'))));
            k.post();
        }
        // "НОВОЕ ИМЯ" matches "новое имя" in any case, as does the added row. The removed row must
        // not come back.
        k.edit();
        k.setValue(QStringLiteral("Name"), QStringLiteral("НОВОЕ ИМЯ"));
        k.post();
        addTestRecipient(k, QStringLiteral("Новое имя второго"));
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("Иванов Иван")));
        k.remove();
        SearchFilter::reapply(*m_dm);
        QCOMPARE(namesInView(k), (QStringList{"НОВОЕ ИМЯ", "Новое имя второго"}));
        m_search.setText(SearchFilter::Recipient, QStringLiteral("иван"));
        SearchFilter::reapply(*m_dm);
        // The removed row and the renamed Latin row no longer hold "иван", so one row is left.
        QCOMPARE(namesInView(k), QStringList{"Иваново-Текстиль"});
        // After the rows are refreshed and read again from the file, a full pass must still find
        // the same single row.
        k.refresh();
        k.discardAndReread();
        SearchFilter::reapply(*m_dm);
        QCOMPARE(namesInView(k), QStringList{"Иваново-Текстиль"});
    }

private:
    std::unique_ptr<OpenAddressBook> m_book;
    // Points into m_book and dies with it in cleanup.
    TDM* m_dm = nullptr;
    SearchFilter m_search;
};

// No widgets are shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSearchFilter)
#include "tst_searchfilter.moc"
