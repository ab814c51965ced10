/*
 * Tests PackedRow, the compact row the cursor keeps, and the PackedText view of its texts. Values
 * of many types are packed between two neighbours and must read back with the same type, nullness
 * and value. Texts must read back whole, whether kept one byte per character or in UTF-16,
 * including texts fed to PackedRow::Builder as UTF-8. Further cases cover the FoldedTexts search
 * over both kinds of text, a 70000-character text, comparison through equals, and a Klient.DB row
 * written by plain SQL that the cursor must read and a post must leave as stored.
 */
#include "data/cursor.h"
#include "data/foldedtexts.h"
#include "data/packedrow.h"
#include "data/tdm.h"
#include "tests/support/openaddressbook.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A row as the cursor keeps it: the value under test between two ordinary ones, so that a
// wrong length would also spoil its neighbours.
PackedRow packAmong(const QVariant& value)
{
    return PackedRow(QVariantList{QStringLiteral("до"), value, 42});
}

} // namespace

class TestPackedRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void value_readsBackAsPacked_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("invalid") << QVariant();
        // A null QString and an empty one must stay distinct through the pack.
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("russian text") << QVariant(QStringLiteral("Ёлкин Пётр, ул. Щорса"));
        // A character outside the Basic Multilingual Plane, held as a surrogate pair.
        QTest::newRow("surrogate pair") << QVariant(QStringLiteral("a\U0001F600b"));
        QTest::newRow("int") << QVariant(-123456);
        QTest::newRow("long long") << QVariant(qlonglong(1) << 40);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("date") << QVariant(QDate(2026, 12, 15));
        QTest::newRow("invalid date") << QVariant(QDate());
        QTest::newRow("time") << QVariant(QTime(23, 59, 58, 7));
        QTest::newRow("invalid time") << QVariant(QTime());
        QTest::newRow("odd bytes") << QVariant(QByteArray("abc"));
        QTest::newRow("even bytes") << QVariant(QByteArray("abcd"));
        // A null of type int: isNull is true while typeId is int, and both must survive.
        QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>());
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("б")});
    }
    void value_readsBackAsPacked()
    {
        QFETCH(QVariant, value);
        const PackedRow row = packAmong(value);
        QCOMPARE(row.size(), 3);
        const QVariant back = row.at(1);
        // Type and nullness are checked apart from the value, since QVariant equality alone would
        // accept, for example, an int read back as a long long.
        QCOMPARE(back.typeId(), value.typeId());
        QCOMPARE(back.isNull(), value.isNull());
        QCOMPARE(back, value);
        if (value.typeId() == QMetaType::QString) {
            // QString equality treats null and empty alike, so nullness is checked on its own.
            QCOMPARE(back.toString().isNull(), value.toString().isNull());
            QCOMPARE(row.text(1).toString(), value.toString());
        }
        QVERIFY(row.equals(1, value));
        QCOMPARE(row.at(0).toString(), QStringLiteral("до"));
        QCOMPARE(row.at(2), QVariant(42));
        // Copies are whole rows of their own.
        PackedRow copy;
        // Default-constructed and then assigned, so this exercises copy assignment rather than the
        // copy constructor.
        copy = row;
        QCOMPARE(copy.toList(), row.toList());
    }

    // Texts whose every character has a byte of its own are kept one byte a character; any
    // other character keeps the whole text in UTF-16. Either way the text reads back whole.
    void narrowTexts_readBackWhole_data()
    {
        QTest::addColumn<QString>("text");
        QString every;
        // PackedText::kWideOf holds, for each of the 256 byte values, the character that byte
        // stands for. Joined, they give a 256-character text that can stay narrow.
        for (const char16_t c : PackedText::kWideOf)
            every += QChar(c);
        QTest::newRow("every character with a byte") << every;
        // 255 characters, an odd count.
        QTest::newRow("odd length") << every.left(255);
        QTest::newRow("one character") << QStringLiteral("ё");
        QTest::newRow("signs of addresses") << QStringLiteral("ООО «Ромашка», д. №5 — кв. 7");
        QTest::newRow("long ascii runs between letters")
            << QStringLiteral("ул. 1-я Парковая, д. 12345678, кв. 9 (вход со двора)");
        // One character without a byte must turn the whole text into UTF-16, whether it comes
        // first or last.
        QTest::newRow("letter without a byte first") << QStringLiteral("Ѣ") + every;
        QTest::newRow("letter without a byte last") << every + QStringLiteral("é");
        QTest::newRow("next to the Cyrillic block") << QStringLiteral("\u03FF\u0460");
        QTest::newRow("surrogate pair") << QStringLiteral("Дом \U0001F3E0");
    }
    void narrowTexts_readBackWhole()
    {
        QFETCH(QString, text);
        const PackedRow row = packAmong(text);
        QCOMPARE(row.at(1).toString(), text);
        QCOMPARE(row.text(1).toString(), text);
        // The text's size counts characters and must equal the original length.
        QCOMPARE(row.text(1).size(), text.size());
        QVERIFY(row.equals(1, text));
        // One character short must not compare equal, so a prefix match is not enough.
        QVERIFY(!row.equals(1, text.left(text.size() - 1)));
        QCOMPARE(row.at(2), QVariant(42));
        // reset(2) starts a row of two values. The text goes in as UTF-8 bytes, and the number
        // after it checks that the text took its exact room.
        PackedRow::Builder builder;
        builder.reset(2);
        builder.addUtf8(text.toUtf8());
        builder.add(7);
        const PackedRow decoded = builder.take();
        QCOMPARE(decoded.text(0).toString(), text);
        // Read from the file's bytes, a text is kept as narrow as one packed from a QString.
        QCOMPARE(decoded.text(0).isNarrow(), row.text(1).isNarrow());
        QCOMPARE(decoded.at(1), QVariant(7));
    }

    void narrowBytes_standForOneCharacterEach()
    {
        // narrowByte maps each character of kWideOf back to its index, so bytes and characters
        // correspond one to one in both directions.
        for (int b = 0; b < 256; ++b)
            QCOMPARE(PackedText::narrowByte(PackedText::kWideOf[std::size_t(b)]), b);
    }

    // The search folds a narrow text's bytes through a table and a wide text's units one by
    // one: both find what the folded text holds.
    void foldedSearch_findsInNarrowAndWideAlike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("found");
        QTest::newRow("any case") << "ИВАНОВ Иван"
                                  << "иванов и" << true;
        QTest::newRow("ё is Ё") << "ЁЛКИН Пётр"
                                << "ёлкин пё" << true;
        // Folding joins upper and lower case but keeps е and ё apart.
        QTest::newRow("е is not ё") << "ЁЛКИН"
                                    << "елкин" << false;
        // The partial match "аа" at the start must not hide the real match one character later.
        QTest::newRow("after a partial match") << "аааб"
                                               << "ааб" << true;
        QTest::newRow("at the end") << "ул. Мира, 7"
                                    << "мира, 7" << true;
        QTest::newRow("longer than the text") << "Тула"
                                              << "тула," << false;
        QTest::newRow("latin among signs") << "ООО «Vector» №5"
                                           << "vector" << true;
        QTest::newRow("empty needle") << ""
                                      << "" << true;
    }
    void foldedSearch_findsInNarrowAndWideAlike()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(bool, found);
        std::string folded;
        // foldNeedle must accept every needle used here, the empty one included.
        QVERIFY(FoldedTexts::foldNeedle(needle, &folded));
        const PackedRow row(QVariantList{text});
        // Each text here has a byte for every character, so the row holds it narrow. The same text
        // wrapped straight from its QString must give the same answer.
        QVERIFY(row.text(0).isNarrow());
        QCOMPARE(FoldedTexts::contains(row.text(0), folded), found);
        QCOMPARE(FoldedTexts::contains(PackedText(QStringView(text)), folded), found);
    }

    void utf8Text_decodesAsQt_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("russian") << QByteArray("Москва, ул. Тверская");
        QTest::newRow("four-byte") << QByteArray("x\xF0\x9F\x98\x80y");
        // Broken UTF-8 must decode exactly as QString::fromUtf8 does it, replacement characters
        // and all.
        QTest::newRow("broken") << QByteArray("a\xD0"
                                              "b\xFF\xC3");
        QTest::newRow("latin accents and quotes") << QByteArray("Caf\xC3\xA9 \xC2\xABX\xC2\xBB");
        QTest::newRow("three-byte after two-byte")
            << QByteArray("Дом \xE2\x84\x96 5 \xE2\x80\x94 кв.");
        QTest::newRow("overlong two-byte") << QByteArray("a\xC0\x80\xC1\xBFz");
        QTest::newRow("lone continuation") << QByteArray("я\x80я");
        QTest::newRow("two-byte cut by the end") << QByteArray("ок\xD0");
        QTest::newRow("lead without continuation") << QByteArray("\xD0"
                                                                 "a\xD0\xD0\x90");
    }
    void utf8Text_decodesAsQt()
    {
        QFETCH(QByteArray, utf8);
        PackedRow::Builder builder;
        builder.reset(2);
        builder.addUtf8(utf8);
        builder.add(7);
        const PackedRow row = builder.take();
        QCOMPARE(row.text(0).toString(), QString::fromUtf8(utf8));
        // Even empty input reads back as a non-null string.
        QVERIFY(!row.at(0).toString().isNull());
        QCOMPARE(row.at(1), QVariant(7));
    }

    void longText_keepsLaterValues()
    {
        // A text of 70000 characters. The two values after it must still read back as packed.
        const QString memo(70000, QChar(u'ж'));
        const PackedRow row(QVariantList{memo, QStringLiteral("после"), 5});
        QCOMPARE(row.text(0).size(), memo.size());
        QCOMPARE(row.at(1).toString(), QStringLiteral("после"));
        QCOMPARE(row.at(2), QVariant(5));
    }

    void equals_comparesLikeQVariant()
    {
        const PackedRow row(QVariantList{QString(), QStringLiteral("Иванов"), 5});
        // A null text equals an empty one, as QVariant compares them.
        QVERIFY(row.equals(0, QVariant(QStringLiteral(""))));
        QVERIFY(row.equals(1, QVariant(QStringLiteral("Иванов"))));
        QVERIFY(!row.equals(1, QVariant(QStringLiteral("иванов"))));
        // An int 5 equals a long long 5, following QVariant's comparison of numbers across types.
        QVERIFY(row.equals(2, QVariant(qlonglong(5))));
        QVERIFY(!row.equals(2, QVariant(6)));
    }

    // Files written by other programs may hold NULLs, empty texts or numbers where texts
    // belong: the cursor reads them as it always did, and a post leaves them alone.
    void unusualStoredValues_readAndKept()
    {
        OpenAddressBook book;
        QVERIFY2(book.install.isValid(), qPrintable(book.install.error()));
        const QString file = book.install.databaseFolder() + QStringLiteral("/Klient.DB");
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Written through a separate SQLite connection, as another program might write it:
            // NULL Name, empty Kateg, numeric IndexPost, a blob in Prm and the text '7' in Otkogo.
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO Klient (Kod, Name, Kateg, IndexPost, Adres, Prm, MetPrint, Otkogo) "
                "VALUES (1, NULL, '', 12345, 'Тула', x'41', 'True', '7')")));
        }
        // The connection is removed only after its QSqlDatabase handle has left scope, as Qt
        // requires.
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        book.dm.DataModuleCreate(book.install.baseFolder());
        Cursor* k = book.dm.Klient();
        QVERIFY(k->isOpen());
        QCOMPARE(k->recordCount(), 1);
        // A NULL Name still reads as a QString value, with null text.
        QCOMPARE(k->value(QStringLiteral("Name")).typeId(), int(QMetaType::QString));
        QCOMPARE(k->text(QStringLiteral("Name")), QString());
        QCOMPARE(k->text(QStringLiteral("Kateg")), QString());
        // The stored number 12345 reads as its text.
        QCOMPARE(k->text(QStringLiteral("IndexPost")), QStringLiteral("12345"));
        QCOMPARE(k->text(QStringLiteral("Prm")), QStringLiteral("A"));
        // The stored text '7' in Otkogo reads as the number 7.
        QCOMPARE(k->value(QStringLiteral("Otkogo")), QVariant(7));
        // MetPrintCheck is shown from the stored MetPrint value "True".
        QCOMPARE(k->text(QStringLiteral("MetPrintCheck")), QStringLiteral("[x] Простое"));

        // Only Adres is changed and posted. The query below then reads the raw columns again.
        k->setValue(QStringLiteral("Adres"), QStringLiteral("Тула, ул. Льва Толстого"));
        k->post();
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT Name IS NULL, Kateg IS NULL, Adres "
                                          "FROM Klient")) &&
                    q.next());
            // After the post, Name is still NULL, and Kateg is still the empty text rather than
            // NULL.
            QCOMPARE(q.value(0).toInt(), 1);
            QCOMPARE(q.value(1).toInt(), 0);
            QCOMPARE(q.value(2).toString(), QStringLiteral("Тула, ул. Льва Толстого"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    }
};

QTEST_GUILESS_MAIN(TestPackedRow)
#include "tst_packedrow.moc"
