/*
 * Exercises the Cursor data layer over an address book opened fresh for each test. It covers key
 * numbering, calculated texts, the collation behind the Name1 and Name2 orders, filters,
 * appending, the print log's link to recipients, and errors raised as DataError. init() opens an
 * OpenAddressBook and keeps a pointer to its TDM, and cleanup() destroys the book, so no rows
 * carry from one test to the next. Several tests check compareCollated, compareCollatedUtf8 and
 * appendCollationKey against collationKey, which is itself checked against QString::toUpper with Ё
 * mapped to Е.
 */
#include "data/collation.h"
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/datasource.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "tests/support/openaddressbook.h"
#include "tests/support/testrecipients.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Adds a recipient with the given Name and the three text fields through addTestRecipient; fields
// left out are stored as empty strings.
void addKlient(TDM& dm, const QString& name, const QString& index = {}, const QString& adres = {},
               const QString& kateg = {})
{
    addTestRecipient(*dm.Klient(), name,
                     {{"IndexPost", index}, {"Adres", adres}, {"Kateg", kateg}});
}

// Walks from first() to eof(), so the cursor is moved and left at eof; the list follows the
// cursor's current index and filter.
QStringList names(Cursor* c)
{
    QStringList result;
    for (c->first(); !c->eof(); c->next())
        result << c->text(QStringLiteral("Name"));
    return result;
}

} // namespace

class TestCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new book per test. An open failure is reported with the install's own error text.
        m_book = std::make_unique<OpenAddressBook>();
        QVERIFY2(m_book->open(), qPrintable(m_book->install.error()));
        m_dm = &m_book->dm;
        QVERIFY(m_dm->info()->isOpen());
    }
    // Destroying the book leaves m_dm dangling until the next init() sets it again.
    void cleanup() { m_book.reset(); }

    // The first recipient in an empty book gets Kod 1. The four marks read as the text "False",
    // the calculated MetPrintCheck follows that, and Otkogo is null rather than empty.
    void newRecipient_getsKeyAndFalseMarks()
    {
        addKlient(*m_dm, QStringLiteral("Иванов"));
        Cursor* k = m_dm->Klient();
        QCOMPARE(k->value(QStringLiteral("Kod")).toInt(), 1);
        for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
            QCOMPARE(k->text(QLatin1String(mark)), QStringLiteral("False"));
        QCOMPARE(k->text(QStringLiteral("MetPrintCheck")), QStringLiteral("[  ] Простое"));
        QCOMPARE(k->text(QStringLiteral("Zakaz_Uvedomlenie")), QString());
        QVERIFY(k->value(QStringLiteral("Otkogo")).isNull());
    }

    // Keys are the largest stored Kod plus one. After 1, 2 and 7 an insert is offered 8. Once 8 is
    // removed the largest is 7 again, so 8 is offered again.
    void keyRule_largestPlusOne_reusesTopKeys()
    {
        Cursor* g = m_dm->Kateg();
        for (int kod : {1, 2, 7}) {
            g->insert();
            g->setValue(QStringLiteral("Kod"), kod);
            g->setValue(QStringLiteral("Name"), QStringLiteral("Группа %1").arg(kod));
            g->post();
        }
        g->insert();
        QCOMPARE(g->value(QStringLiteral("Kod")).toInt(), 8);
        g->post();
        QVERIFY(g->locate(QStringLiteral("Kod"), 8));
        g->remove();
        g->insert();
        QCOMPARE(g->value(QStringLiteral("Kod")).toInt(), 8);
        // A cancelled insert stores nothing, so the next insert is offered the same key.
        g->cancel();
        // An abandoned insert consumes no key.
        g->insert();
        QCOMPARE(g->value(QStringLiteral("Kod")).toInt(), 8);
        g->cancel();
        // QueryMax_int gives 8 here, the same number the inserts were offered while 7 is the
        // largest stored key.
        QCOMPARE(m_dm->QueryMax_int(QStringLiteral("Kateg"), QStringLiteral("kod")), 8);
        // Table or field names carrying SQL text are refused with DataError.
        QVERIFY_THROWS_EXCEPTION(
            DataError, m_dm->QueryMax_int(QStringLiteral("Kateg; DROP"), QStringLiteral("kod")));
        QVERIFY_THROWS_EXCEPTION(DataError, m_dm->QueryMax_int(QStringLiteral("Kateg"),
                                                               QStringLiteral("kod) FROM x --")));
    }

    // Each row gives the four marks as stored and the expected MetPrintCheck and
    // Zakaz_Uvedomlenie. Only the exact text "True" counts: "true" and empty strings act as false.
    // When both marks are set, MetOpis wins over MetZakaz, and MetUvedomlenie appends " с
    // уведомлением" to either.
    void calculatedTexts_data()
    {
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("zakaz");
        QTest::addColumn<QString>("opis");
        QTest::addColumn<QString>("uved");
        QTest::addColumn<QString>("printCheck");
        QTest::addColumn<QString>("category");
        const QString value =
            QStringLiteral(" С объявленной ценностью\r ____ рублей описью во вложении");
        QTest::newRow("none") << "False"
                              << "False"
                              << "False"
                              << "False"
                              << "[  ] Простое"
                              << "";
        QTest::newRow("lower-case true") << "true"
                                         << ""
                                         << ""
                                         << ""
                                         << "[  ] Простое"
                                         << "";
        QTest::newRow("simple") << "True"
                                << "False"
                                << "False"
                                << "False"
                                << "[x] Простое"
                                << "";
        QTest::newRow("registered") << "False"
                                    << "True"
                                    << "False"
                                    << "False"
                                    << "[  ] Простое"
                                    << " Заказное";
        QTest::newRow("valuable") << "False"
                                  << "False"
                                  << "True"
                                  << "False"
                                  << "[  ] Простое" << value;
        QTest::newRow("notification") << "False"
                                      << "False"
                                      << "False"
                                      << "True"
                                      << "[  ] Простое"
                                      << " с уведомлением";
        QTest::newRow("registered+notification") << "False"
                                                 << "True"
                                                 << "False"
                                                 << "True"
                                                 << "[  ] Простое"
                                                 << " Заказное с уведомлением";
        QTest::newRow("valuable wins over registered") << "False"
                                                       << "True"
                                                       << "True"
                                                       << "False"
                                                       << "[  ] Простое" << value;
        QTest::newRow("valuable+notification") << "False"
                                               << "False"
                                               << "True"
                                               << "True"
                                               << "[  ] Простое" << value + " с уведомлением";
    }
    // The recipient is edited after being added, so the calculated fields are checked after an
    // update, not only after an insert.
    void calculatedTexts()
    {
        QFETCH(QString, print);
        QFETCH(QString, zakaz);
        QFETCH(QString, opis);
        QFETCH(QString, uved);
        QFETCH(QString, printCheck);
        QFETCH(QString, category);
        addKlient(*m_dm, QStringLiteral("Петров"));
        Cursor* k = m_dm->Klient();
        k->edit();
        k->setValue(QStringLiteral("MetPrint"), print);
        k->setValue(QStringLiteral("MetZakaz"), zakaz);
        k->setValue(QStringLiteral("MetOpis"), opis);
        k->setValue(QStringLiteral("MetUvedomlenie"), uved);
        k->post();
        QCOMPARE(k->text(QStringLiteral("MetPrintCheck")), printCheck);
        QCOMPARE(k->text(QStringLiteral("Zakaz_Uvedomlenie")), category);
        // The two check texts are derived in the test from the same exact "True" rule as
        // MetPrintCheck.
        QCOMPARE(k->text(QStringLiteral("MetzakazCheck")), zakaz == u"True"
                                                               ? QStringLiteral("[x] Заказное")
                                                               : QStringLiteral("[  ] Заказное"));
        QCOMPARE(k->text(QStringLiteral("MetUvedomlenieCheck")),
                 uved == u"True" ? QStringLiteral("[x] Бланк уведомления")
                                 : QStringLiteral("[  ] Бланк уведомления"));
        // These calculated fields read as empty text whatever the marks are.
        for (const char* empty : {"NamePrint", "NameOpis", "NameZakaz", "zero"})
            QCOMPARE(k->text(QLatin1String(empty)), QString());
    }

    // Mettxt is empty while Met is unset and reads "x" once Met is true and the row is posted.
    void senderMettxt()
    {
        Cursor* m = m_dm->MyData();
        m->insert();
        m->setValue(QStringLiteral("Name"), QStringLiteral("ООО Ромашка"));
        QCOMPARE(m->text(QStringLiteral("Mettxt")), QString());
        m->setValue(QStringLiteral("Met"), true);
        m->post();
        QCOMPARE(m->text(QStringLiteral("Mettxt")), QStringLiteral("x"));
    }

    // The rows mix Cyrillic with Ё, Latin with an umlaut, ß whose upper case is longer (SS), other
    // Cyrillic letters, and the empty text.
    void collationKey_isTheUpperCaseWithYoAsYe_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("russian") << QStringLiteral("ёлкин Пётр, д. 5");
        QTest::newRow("latin") << QStringLiteral("Müller & Co");
        QTest::newRow("longer upper case") << QStringLiteral("Straße ёж");
        QTest::newRow("other cyrillic") << QStringLiteral("Ђорђе ѓ і");
        QTest::newRow("empty") << QString();
    }
    void collationKey_isTheUpperCaseWithYoAsYe()
    {
        QFETCH(QString, text);
        // The expected key is the upper case with Ё (U+0401) turned into Е (U+0415). Lower-case ё
        // first becomes Ё, so "ёлкин Пётр" gives "ЕЛКИН ПЕТР".
        QString expected = text.toUpper();
        expected.replace(QChar(0x0401), QChar(0x0415));
        QCOMPARE(collationKey(text), expected);
    }

    // The keys' shortcut for common letters and signs must give what the full mapping gives,
    // for every character, alone and in a text that holds another script's letter.
    void collationKey_agreesWithTheFullMappingForEveryCharacter()
    {
        // Every code point of the basic plane from 1 to 0xFFFF except surrogates, set between я
        // and z so each is checked beside Cyrillic and Latin letters. A failure names the code
        // point as four hex digits.
        for (char32_t c = 1; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QString text = QStringLiteral("я") + QChar(char16_t(c)) + u'z';
            QString expected = text.toUpper();
            expected.replace(QChar(0x0401), QChar(0x0415));
            if (collationKey(text) != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
            // A second text with upper-case neighbours. Only the sign of compareCollated must
            // match the sign of comparing the keys, since the magnitudes may differ.
            const QString other = QStringLiteral("Я") + QChar(char16_t(c)) + u'Y';
            const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
            if (sign(compareCollated(text, other)) != sign(expected.compare(collationKey(other))))
                QFAIL(qPrintable(
                    QStringLiteral("U+%1 compared").arg(quint32(c), 4, 16, QLatin1Char('0'))));
        }
    }

    // Sorting compares texts without making their keys: the order must be the keys' order.
    void compareCollated_ordersAsTheKeys_data()
    {
        // Examples: "yo after ye" compares ЕЛКИН with ЕЖОВ and gives positive because Л follows Ж.
        // "longer upper case first" compares SSA with SSB and gives negative. "latin first" puts S
        // before А by code. "prefix in bytes" pairs Я followed by a one-byte letter against Я
        // alone.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("case") << QStringLiteral("иванов") << QStringLiteral("ИВАНОВ");
        QTest::newRow("yo as ye") << QStringLiteral("Ёлкин") << QStringLiteral("Елкин");
        QTest::newRow("yo after ye") << QStringLiteral("Ёлкин") << QStringLiteral("Ежов");
        QTest::newRow("prefix") << QStringLiteral("Иван") << QStringLiteral("Иванов");
        QTest::newRow("latin first") << QStringLiteral("Smith") << QStringLiteral("Абрамов");
        QTest::newRow("empty") << QString() << QStringLiteral("А");
        QTest::newRow("other letter after the difference")
            << QStringLiteral("Аб ß") << QStringLiteral("Ав ü");
        QTest::newRow("longer upper case first") << QStringLiteral("ßa") << QStringLiteral("SSb");
        QTest::newRow("longer upper case in the prefix")
            << QStringLiteral("aßz") << QStringLiteral("ASSA");
        QTest::newRow("other cyrillic") << QStringLiteral("Ђорђе") << QStringLiteral("Яков");
        QTest::newRow("digits and signs") << QStringLiteral("№5, д. 7") << QStringLiteral("5 д");
        QTest::newRow("quotes and dashes before the difference")
            << QStringLiteral("ООО «Ромашка» — склад") << QStringLiteral("ооо «ромашка» – Офис");
        QTest::newRow("micro sign") << QStringLiteral("«µa") << QStringLiteral("«Μb");
        QTest::newRow("beyond the basic plane")
            << QStringLiteral("Ива\U0001F600н") << QStringLiteral("Ива\U0001F601");
        QTest::newRow("basic plane after an astral one")
            << QStringLiteral("\U0001F600а") << QStringLiteral("\U0001F600Б");
        QTest::newRow("prefix in bytes, not letters")
            << QStringLiteral("Яa") << QStringLiteral("Я");
    }
    void compareCollated_ordersAsTheKeys()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // Normalises results to -1, 0 or 1 so only the direction is compared.
        const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
        const int expected = sign(collationKey(a).compare(collationKey(b)));
        QCOMPARE(sign(compareCollated(a, b)), expected);
        // Swapped arguments must give the opposite sign, and equal keys must give 0 both ways.
        QCOMPARE(sign(compareCollated(b, a)), -expected);
        // The UTF-8 comparison must give the same order as the QString one for the same texts.
        QCOMPARE(sign(compareCollatedUtf8(a.toUtf8(), b.toUtf8())), expected);
        QCOMPARE(sign(compareCollatedUtf8(b.toUtf8(), a.toUtf8())), -expected);
        // appendCollationKey adds to the vector without clearing it: the leading 'x' must stay and
        // the rest must equal collationKey(a).
        std::vector<char16_t> appended{u'x'};
        appendCollationKey(a, appended);
        QCOMPARE(QStringView(appended.data() + 1, qsizetype(appended.size() - 1)).toString(),
                 collationKey(a));
    }

    // Name1 is the default index and ascends by collation. Smith comes first because Latin letters
    // come before Cyrillic, and ёжиков precedes Ежов because ЕЖИКОВ is below ЕЖОВ. Name2 is the
    // exact reverse. An empty index name gives the primary order by key, in which Ёлкин, added
    // first, leads. An unknown index name throws DataError.
    void indexes_orderRussianNames()
    {
        for (const char* n : {"Ёлкин", "Борисов", "ёжиков", "Алексеев", "Яковлев", "Ежов", "Smith"})
            addKlient(*m_dm, QString::fromUtf8(n));
        Cursor* k = m_dm->Klient();
        QCOMPARE(k->indexName(), QStringLiteral("Name1"));
        const QStringList ascending = {"Smith", "Алексеев", "Борисов", "ёжиков",
                                       "Ежов",  "Ёлкин",    "Яковлев"};
        QCOMPARE(names(k), ascending);
        k->setIndexName(QStringLiteral("Name2"));
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(names(k), descending);
        k->setIndexName(QString());
        QCOMPARE(names(k).first(), QStringLiteral("Ёлкин")); // primary order: by key
        QVERIFY_THROWS_EXCEPTION(DataError, k->setIndexName(QStringLiteral("Name3")));
    }

    // Rows added while appending end where rows added one by one would be: in the order, in
    // the filtered view, with the one removed meanwhile gone and the current row current.
    void appendedRows_areSortedInAtTheEnd_data()
    {
        // Runs once over the whole list and once with a filter that every row passes.
        QTest::addColumn<bool>("filtered");
        QTest::newRow("whole list") << false;
        QTest::newRow("filtered view") << true;
    }
    void appendedRows_areSortedInAtTheEnd()
    {
        QFETCH(bool, filtered);
        for (const char* n : {"Борисов", "Ежов", "Яковлев"})
            addKlient(*m_dm, QString::fromUtf8(n), {}, {}, QStringLiteral("1"));
        Cursor* k = m_dm->Klient();
        if (filtered) {
            k->setFilter(QStringLiteral("Kateg='1'"));
            k->setFiltered(true);
        }
        {
            // While the CursorAppending object lives, each added row becomes current at once, even
            // during the removal in the middle; when it ends, the rows must stand in their sorted
            // places.
            CursorAppending appending(*k);
            for (const char* n : {"Щукин", "Алексеев", "Ёлкин", "Вязов", "Абрамов"}) {
                addKlient(*m_dm, QString::fromUtf8(n), {}, {}, QStringLiteral("1"));
                QCOMPARE(k->text(QStringLiteral("Name")), QString::fromUtf8(n));
            }
            // Removing during appending takes out the row just added, Абрамов, which must then be
            // absent from the final list.
            k->remove(); // the current one, Абрамов
            addKlient(*m_dm, QStringLiteral("Быков"), {}, {}, QStringLiteral("1"));
            QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Быков"));
        }
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Быков"));
        // Быков stays current at recNo 2, after Алексеев at 0 and Борисов at 1.
        QCOMPARE(k->recNo(), 2);
        const QStringList expected = {"Алексеев", "Борисов", "Быков", "Вязов",
                                      "Ежов",     "Ёлкин",   "Щукин", "Яковлев"};
        QCOMPARE(names(k), expected);
        // All rows have Kateg 1, so the unfiltered list equals the filtered one.
        k->setFiltered(false);
        QCOMPARE(names(k), expected);
    }

    // Sorting makes each row's key once (one byte a character for texts that have a byte for
    // every character) and compares the keys: the order must be the collation's, ties in the
    // order the rows were added.
    void sort_ordersAsTheCollation_data()
    {
        QTest::addColumn<QStringList>("texts");
        const QStringList narrow = {"иванов",        "ИВАНОВ",
                                    "Иванов",        "Иван",
                                    "Ёлкин",         "Елкин",
                                    "ёлка",          "Ежов",
                                    "Smith",         "smith",
                                    "Абрамов",       "ZZ",
                                    "5 д",           "№5, д. 7",
                                    "«Вектор»",      "-",
                                    "a10",           "A2",
                                    "Ђорђе",         "ђ",
                                    "Яковлев",       "Александров Б",
                                    "Александров А", "",
                                    "а\u00A0б",      "а б",
                                    "Щука"};
        // The second row adds texts the test calls without a byte, Straße and STRASSE among them;
        // both have the key STRASSE, so this tie must keep the order the rows were added in.
        QTest::newRow("narrow texts") << narrow;
        QTest::newRow("with texts without a byte")
            << narrow + QStringList{"Ѣлка", "Straße", "STRASSE", "Müller"};
        // Many rows sharing long beginnings, equal texts among them.
        QStringList alike;
        // 120 rounds add 240 names: "Александрова Анна 0" to "36" repeated, "Александров" in the
        // 80 rounds where i % 3 is not zero, and "АЛЕКСАНДРОВ Б" in the other 40, giving many
        // equal keys.
        for (int i = 0; i < 120; ++i)
            alike << QStringLiteral("Александрова Анна %1").arg(i % 37)
                  << (i % 3 ? QStringLiteral("Александров") : QStringLiteral("АЛЕКСАНДРОВ Б"));
        QTest::newRow("many alike") << alike;
        QTest::newRow("many alike, one without a byte") << alike + QStringList{"Ѣлка"};
    }
    void sort_ordersAsTheCollation()
    {
        QFETCH(QStringList, texts);
        for (const QString& name : std::as_const(texts))
            addKlient(*m_dm, name);
        Cursor* k = m_dm->Klient();
        QStringList expected = texts;
        // The descending Name2 order is a stable sort by compareCollated with ties kept in the
        // order added, not the reverse of the ascending list, so the cursor must keep that tie
        // order both ways.
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return compareCollated(a, b) > 0;
        });
        k->setIndexName(QStringLiteral("Name2"));
        QCOMPARE(names(k), expected);
        expected = texts;
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return compareCollated(a, b) < 0;
        });
        k->setIndexName(QStringLiteral("Name1"));
        QCOMPARE(names(k), expected);
    }

    // Editing the first row from Б to Я moves it to the end, and the cursor follows it to recNo 2.
    // A new row А then becomes current at recNo 0.
    void postedRow_movesToItsPlaceInOrder()
    {
        for (const char* n : {"Б", "Г", "Д"})
            addKlient(*m_dm, QString::fromUtf8(n));
        Cursor* k = m_dm->Klient();
        k->first();
        k->edit();
        k->setValue(QStringLiteral("Name"), QStringLiteral("Я"));
        k->post();
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Я"));
        QCOMPARE(k->recNo(), 2);
        QCOMPARE(names(k), (QStringList{"Г", "Д", "Я"}));
        addKlient(*m_dm, QStringLiteral("А"));
        QCOMPARE(k->recNo(), 0);
    }

    void filterExpressionAndCallback_applyTogether()
    {
        addKlient(*m_dm, QStringLiteral("Иванов"), QStringLiteral("125009"));
        addKlient(*m_dm, QStringLiteral("Петров"), QStringLiteral("612345"));
        addKlient(*m_dm, QStringLiteral("Сидоров"), QStringLiteral("101000"));
        Cursor* k = m_dm->Klient();
        k->first();
        k->edit();
        k->setValue(QStringLiteral("MetZakaz"), QStringLiteral("True"));
        k->post();
        k->setFilter(QStringLiteral("MetPrint='True' or MetZakaz='True'"));
        // Setting the filter text alone leaves the view unchanged until setFiltered(true).
        QCOMPARE(k->recordCount(), 3); // not filtered yet
        k->setFiltered(true);
        QCOMPARE(names(k), QStringList{"Иванов"});
        // After this the tag is set to 1 and the view refiltered. Only Иванов matched the
        // expression and the search test rejects Иванов, so nothing is left.
        m_dm->setSearchTest(
            [](const RowRef& row) { return row.text(QStringLiteral("Name")) != u"Иванов"; });
        m_dm->setTag(1);
        k->setFiltered(true);
        QVERIFY(k->isEmpty());
        // With the tag back at 0 and an empty filter, all 3 rows show while the view is still
        // filtered, and again once filtering is off.
        m_dm->setTag(0);
        k->setFilter(QString());
        QCOMPARE(k->recordCount(), 3);
        k->setFiltered(false);
        QCOMPARE(k->recordCount(), 3);
        // An unknown field name and an unterminated quote are both refused with DataError.
        QVERIFY_THROWS_EXCEPTION(DataError, k->setFilter(QStringLiteral("Nope='1'")));
        QVERIFY_THROWS_EXCEPTION(DataError, k->setFilter(QStringLiteral("Name='x")));
        // A doubled single quote stands for a quote inside a literal, and double quotes also
        // delimit literals; only Петров matches.
        k->setFilter(QStringLiteral("Name='O''Brien' or Name = \"Петров\""));
        k->setFiltered(true);
        QCOMPARE(names(k), QStringList{"Петров"});
    }

    void switchingFilter_storesPendingEditAndGoesFirst()
    {
        addKlient(*m_dm, QStringLiteral("А"));
        addKlient(*m_dm, QStringLiteral("Б"));
        Cursor* k = m_dm->Klient();
        k->last();
        k->edit();
        k->setValue(QStringLiteral("Adres"), QStringLiteral("Москва"));
        // Although the filtering flag does not change, the pending edit is posted and the cursor
        // goes to the first row.
        k->setFiltered(false); // the flag does not change, the edit is stored all the same
        QCOMPARE(k->state(), Cursor::State::Browse);
        QCOMPARE(k->recNo(), 0);
        QVERIFY(k->bof());
        k->last();
        QCOMPARE(k->text(QStringLiteral("Adres")), QStringLiteral("Москва"));
    }

    void narrowFilter_equalsAFullPass_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("expectedRows");
        // Most of the rows in view, and a few of them: tested in either order of the rows.
        QTest::newRow("most rows in view") << QString() << QStringLiteral("17") << 11;
        QTest::newRow("few rows in view") << QStringLiteral("17") << QStringLiteral("177") << 2;
    }

    // A stricter filter re-tests the rows in view only; the rows left are those a full pass
    // finds, in the view's order, a row edited in view included.
    void narrowFilter_equalsAFullPass()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, expectedRows);
        Cursor* k = m_dm->Klient();
        // Stored in another order than the names'.
        for (int i = 0; i < 80; ++i)
            addKlient(*m_dm, QString::number(100 + (i * 33) % 80));
        // The callback holds the needle by reference, so changing it later changes the test
        // without installing a new callback.
        QString needle = before;
        k->setFilterCallback([&needle](const RowRef& row) {
            return row.text(QStringLiteral("Name")).contains(needle);
        });
        k->setFiltered(true);
        QVERIFY(k->locate(QStringLiteral("Name"), QStringLiteral("171")));
        k->edit();
        // 171 becomes 1777. With the needle "17" this leaves 117, 170, 172 to 179 and 1777, which
        // is 11 rows; with "177" it leaves 177 and 1777, which is 2 rows.
        k->setValue(QStringLiteral("Name"), QStringLiteral("1777"));
        k->post();
        needle = after;
        // narrowFilter re-tests only the rows in view; the result is then checked against a full
        // refilter done by setFiltered(true).
        k->narrowFilter();
        const QStringList narrowed = names(k);
        k->setFiltered(true);
        QCOMPARE(narrowed, names(k));
        QCOMPARE(narrowed.size(), expectedRows);
    }

    // A walk that stores rows no longer matching the filter must still visit every row.
    void walkChangingFilteredField_visitsEveryRow()
    {
        for (const char* n : {"А", "Б", "В", "Г"})
            addKlient(*m_dm, QString::fromUtf8(n));
        Cursor* k = m_dm->Klient();
        k->setFilter(QStringLiteral("MetPrint='False'"));
        k->setFiltered(true);
        int visited = 0;
        // Each edit makes the row fail MetPrint='False' and refresh() stores it, yet next() must
        // still reach all 4 rows.
        for (k->first(); !k->eof(); k->next()) {
            k->edit();
            k->setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
            k->refresh();
            ++visited;
        }
        QCOMPARE(visited, 4);
        // Refiltering after the walk shows that every row was stored as no longer matching.
        k->setFiltered(true);
        QVERIFY(k->isEmpty());
    }

    void longText_isCutToFieldSize()
    {
        // 120 letters Ж against a Name field of 100 characters, and a 10-digit IndexPost against
        // 6.
        const QString longName = QString(120, QChar(0x0416)); // Ж
        addKlient(*m_dm, longName, QStringLiteral("1234567890"));
        Cursor* k = m_dm->Klient();
        QCOMPARE(k->text(QStringLiteral("Name")).size(), 100);
        QCOMPARE(k->text(QStringLiteral("IndexPost")), QStringLiteral("123456"));
        // A separate Cursor over the same table file reads back 100 characters, showing the cut
        // text is what was stored.
        Cursor fresh(Schema::klient());
        fresh.setStore(std::make_shared<SqliteTableStore>(m_book->install.databaseFolder(),
                                                          QStringLiteral("klient.db"),
                                                          QStringLiteral("Klient")));
        fresh.open();
        QCOMPARE(fresh.text(QStringLiteral("Name")), QString(100, QChar(0x0416)));
    }

    // Log rows get KodKlient from the current recipient without it being set, and otkogo is looked
    // up from MyData through KodMyData 1. Moving to another recipient shows its empty log, and
    // moving back shows the 2 rows again. Removing the sender leaves otkogo empty.
    void printLog_followsCurrentRecipient_withSenderLookup()
    {
        Cursor* m = m_dm->MyData();
        m->insert();
        m->setValue(QStringLiteral("Name"), QStringLiteral("Отправитель"));
        m->post();
        addKlient(*m_dm, QStringLiteral("А"));
        addKlient(*m_dm, QStringLiteral("Б"));
        Cursor* k = m_dm->Klient();
        Cursor* log = m_dm->PrintDaY();
        k->first();
        for (int i = 0; i < 2; ++i) {
            log->insert();
            log->setValue(QStringLiteral("KodMyData"), 1);
            log->setValue(QStringLiteral("Razmer"), QStringLiteral("C5"));
            log->post();
        }
        QCOMPARE(log->recordCount(), 2);
        QCOMPARE(log->value(QStringLiteral("KodKlient")), k->value(QStringLiteral("Kod")));
        QCOMPARE(log->text(QStringLiteral("otkogo")), QStringLiteral("Отправитель"));
        k->next();
        QCOMPARE(log->recordCount(), 0);
        k->first();
        QCOMPARE(log->recordCount(), 2);
        m->first();
        m->remove();
        QCOMPARE(log->text(QStringLiteral("otkogo")), QString());
    }

    // Each recipient gets two log rows. deleteKlientWithLog removes the current recipient, А,
    // together with its rows and leaves Б's 2 rows.
    void deleteWithLog_removesOnlyThatRecipientsRows()
    {
        addKlient(*m_dm, QStringLiteral("А"));
        addKlient(*m_dm, QStringLiteral("Б"));
        Cursor* k = m_dm->Klient();
        Cursor* log = m_dm->PrintDaY();
        for (k->first(); !k->eof(); k->next()) {
            for (int i = 0; i < 2; ++i) {
                log->insert();
                log->setValue(QStringLiteral("Razmer"), QStringLiteral("DL"));
                log->post();
            }
        }
        k->first();
        m_dm->deleteKlientWithLog();
        QCOMPARE(names(k), QStringList{"Б"});
        k->first();
        QCOMPARE(log->recordCount(), 2);
        // A new recipient that gets the freed top key must not inherit old log rows.
        k->remove();
        addKlient(*m_dm, QStringLiteral("В"));
        QCOMPARE(k->value(QStringLiteral("Kod")).toInt(), 1);
        QCOMPARE(log->recordCount(), 0);
    }

    // The trigger is made through a separate named connection and aborts every delete on Klient.
    // deleteKlientWithLog must throw DataError and leave both the recipient and its log row, even
    // when read by a new TDM from the base folder, so the log removal is undone in storage and not
    // only in memory.
    void deleteWithLog_failureKeepsBoth()
    {
        addKlient(*m_dm, QStringLiteral("А"));
        Cursor* log = m_dm->PrintDaY();
        log->insert();
        log->post();
        {
            // The recipient's deletion fails after the log rows went: all must come back.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
            db.setDatabaseName(m_book->install.databaseFolder() + QStringLiteral("/Klient.DB"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON \"Klient\" "
                                          "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
        }
        // The connection is removed after the block ends, once db and q are destroyed; Qt warns
        // about removing a connection still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        QVERIFY_THROWS_EXCEPTION(DataError, m_dm->deleteKlientWithLog());
        QCOMPARE(m_dm->Klient()->recordCount(), 1);
        log->refresh();
        QCOMPARE(log->recordCount(), 1);
        TDM fresh;
        fresh.DataModuleCreate(m_book->install.baseFolder());
        QCOMPARE(fresh.PrintDaY()->recordCount(), 1);
    }

    // A second Cursor with its own store writes to the same Kateg file; the book's cursor sees the
    // row only after refresh().
    void refresh_seesRowsWrittenByAnotherWriter()
    {
        Cursor other(Schema::kateg());
        other.setStore(std::make_shared<SqliteTableStore>(
            m_book->install.databaseFolder(), QStringLiteral("Kateg.db"), QStringLiteral("Kateg")));
        other.open();
        other.insert();
        other.setValue(QStringLiteral("Kod"), 5);
        other.setValue(QStringLiteral("Name"), QStringLiteral("Клиенты"));
        other.post();
        Cursor* g = m_dm->Kateg();
        QVERIFY(g->isEmpty());
        g->refresh();
        QCOMPARE(g->recordCount(), 1);
        QCOMPARE(g->text(QStringLiteral("Name")), QStringLiteral("Клиенты"));
    }

    // recordPanelEnabledChanged reports false when the filter leaves no rows, and true when
    // unfiltering brings them back.
    void panelEnabledSignal_followsEmptyFilter()
    {
        addKlient(*m_dm, QStringLiteral("Иванов"));
        QSignalSpy spy(m_dm, &TDM::recordPanelEnabledChanged);
        Cursor* k = m_dm->Klient();
        k->setFilter(QStringLiteral("Name='Никто'"));
        k->setFiltered(true);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().first().toBool(), false);
        k->setFiltered(false);
        QCOMPARE(spy.last().first().toBool(), true);
    }

    // Between disableControls and enableControls no dataChange is emitted for the edits; resuming
    // emits at least one.
    void disabledControls_hearNothingUntilResumed()
    {
        addKlient(*m_dm, QStringLiteral("А"));
        addKlient(*m_dm, QStringLiteral("Б"));
        Cursor* k = m_dm->Klient();
        QSignalSpy spy(m_dm->DSKlient(), &DataSource::dataChange);
        k->disableControls();
        for (k->first(); !k->eof(); k->next()) {
            k->edit();
            k->setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
            k->post();
        }
        QCOMPARE(spy.count(), 0);
        k->enableControls();
        QVERIFY(spy.count() > 0);
    }

    // setValue by index accepts a stored field but throws DataError for -1, for fieldCount() (one
    // past the last field) and for the calculated NamePrint.
    void setValueByIndex_refusesFieldsItCannotStore()
    {
        addKlient(*m_dm, QStringLiteral("Иванов"));
        Cursor* k = m_dm->Klient();
        k->edit();
        k->setValue(k->fieldIndex(QStringLiteral("Name")), QStringLiteral("Петров"));
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Петров"));
        QVERIFY_THROWS_EXCEPTION(DataError, k->setValue(-1, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DataError, k->setValue(k->fieldCount(), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DataError, k->setValue(k->fieldIndex(QStringLiteral("NamePrint")),
                                                        QStringLiteral("x")));
        k->cancel();
    }

    // An unopened Cursor throws on navigation and insert, while eof() and isEmpty() answer true
    // without throwing.
    void closedTable_failsWithDataError()
    {
        Cursor c(Schema::kateg());
        QVERIFY_THROWS_EXCEPTION(DataError, c.first());
        QVERIFY_THROWS_EXCEPTION(DataError, c.insert());
        QVERIFY(c.eof());
        QVERIFY(c.isEmpty());
    }

private:
    // Owns the opened book; m_dm points at its TDM and is valid only while this is set.
    std::unique_ptr<OpenAddressBook> m_book;
    TDM* m_dm = nullptr;
};

QTEST_GUILESS_MAIN(TestCursor)
#include "tst_cursor.moc"
