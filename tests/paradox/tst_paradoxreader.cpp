/*
 * Tests the Paradox reader program against tables written by ParadoxFixture into temporary
 * folders, and against its byte stream. Good tables are read back through IsolatedParadoxReader,
 * which runs the program whose path initTestCase sets, so that slot must run before any other.
 * Damaged copies are made by patching header bytes, cutting the file, or touching the .MB. Each
 * damaged copy must fail with a reason that contains the expected text and with no rows. Fuzz
 * findings are split into a .DB and a .MB and given to the program directly, and ParadoxStream's
 * encode/decode is checked on whole and cut answers.
 */
#include "data/schema.h"
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxstream.h"
#include "tests/paradox/paradoxfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>
#include <QtEndian>
#include <QtTest>

using ParadoxFixture::recipient;

namespace {

// The fixed header offsets the damage below aims at.
constexpr int kRecordCount = 0x06;
constexpr int kBlockSize = 0x05;
constexpr int kFileType = 0x04;

// Opens the file read-write so nothing is truncated and overwrites the bytes in place at the
// offset. A failed check marks the test failed and returns from this helper only.
void patch(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(at));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Four little-endian bytes as the header holds them: 41 gives 29 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Appends numbered Cyrillic sentences until the text reaches the length, then cuts it to exactly
// that many characters. The running number keeps the memo from being one repeated phrase.
QString longMemo(int length)
{
    QString text;
    while (text.size() < length)
        text += QStringLiteral("Строка памятки %1. ").arg(text.size());
    return text.left(length);
}

} // namespace

// The reader program on tables that pxlib's writer made: every value comes back as written,
// and every kind of damage is refused with its fault named.
class TestParadoxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { IsolatedParadoxReader::setProgram(QStringLiteral(PARADOX_READER)); }

    void readsRecipients_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::newRow("Windows 1251") << 1251;
        QTest::newRow("DOS 866") << 866;
    }
    void readsRecipients()
    {
        QFETCH(int, codePage);
        QTemporaryDir dir;
        // A hundred characters exactly fill the Name field, whose size of 100 is checked below.
        const QString full = QString(100, QChar(u'Я'));
        // Only the key is set, and the other ten values stay invalid QVariants. This is the row
        // the loop at the end checks.
        QVariantList empty(11);
        empty[0] = 3;
        ParadoxFixture::Table table = ParadoxFixture::tableOf(
            Schema::klient(), {recipient(1, QStringLiteral("Иванов Иван Иванович"),
                                         QStringLiteral("г. Москва, ул. Ленина, д. 1, кв. 2")),
                               recipient(2, full, QStringLiteral("ёЁ №5 \"кавычки\"")), empty});
        table.codePage = codePage;
        QString error;
        QVERIFY2(ParadoxFixture::write(dir.path(), table, &error), qPrintable(error));

        ParadoxTable read;
        QString reason;
        QVERIFY2(IsolatedParadoxReader::read(dir.filePath("Klient.DB"), &read, &reason),
                 qPrintable(reason));
        // The code page written into the header must come back unchanged, for both 1251 and 866.
        QCOMPARE(read.codePage, codePage);
        QCOMPARE(read.primaryKeyFields, 1);
        QCOMPARE(read.fields.size(), 11);
        QCOMPARE(read.fields[1].name, QStringLiteral("Name"));
        QCOMPARE(read.fields[1].size, 100);
        QCOMPARE(read.rows.size(), 3);
        // Integers come back as qint64, so the comparison uses a qint64 QVariant rather than an
        // int.
        QCOMPARE(read.rows[0].value(0), QVariant(qint64(1)));
        QCOMPARE(read.rows[0].value(1).toString(), QStringLiteral("Иванов Иван Иванович"));
        QCOMPARE(read.rows[0].value(4).toString(),
                 QStringLiteral("г. Москва, ул. Ленина, д. 1, кв. 2"));
        QCOMPARE(read.rows[1].value(1).toString(), full);
        QCOMPARE(read.rows[1].value(4).toString(), QStringLiteral("ёЁ №5 \"кавычки\""));
        QCOMPARE(read.rows[0].value(6).toString(), QStringLiteral("False"));
        // An empty row reads as empty values, not as zeros or blank texts.
        for (int i = 1; i < 11; ++i)
            QVERIFY2(!read.rows[2].value(i).isValid(), qPrintable(QString::number(i)));
    }

    // Memos short enough for the record, packed small ones and ones of blocks of their own;
    // dates, times, logical values, short integers.
    void readsMemosAndOtherTypes()
    {
        QTemporaryDir dir;
        // 300 characters go into the small packed memo, and 9000 characters into a memo with
        // blocks of its own.
        const QString packed = longMemo(300);
        const QString single = longMemo(9000);
        QVariantList about(13);
        about[0] = QStringLiteral("пароль");
        about[1] = packed;
        about[2] = QDate(2003, 2, 28);
        about[6] = single;
        about[11] = 25;
        ParadoxFixture::Table id = ParadoxFixture::tableOf(Schema::id(), {about});
        QVariantList user(13);
        user[0] = 7;
        user[1] = QStringLiteral("Оператор");
        user[3] = -12;
        user[4] = QDate(1999, 12, 31);
        user[6] = QTime(8, 30, 15);
        user[8] = true;
        QVariantList other(13);
        other[0] = 8;
        other[8] = false;
        // The year 1 checks that the earliest date survives the round trip.
        other[4] = QDate(1, 1, 1);
        ParadoxFixture::Table users = ParadoxFixture::tableOf(Schema::user(), {user, other});
        // The second table is written in DOS 866, so both code pages are read in one test.
        users.codePage = 866;
        QString error;
        QVERIFY2(ParadoxFixture::write(dir.path(), id, &error), qPrintable(error));
        QVERIFY2(ParadoxFixture::write(dir.path(), users, &error), qPrintable(error));

        ParadoxTable read;
        QString reason;
        QVERIFY2(IsolatedParadoxReader::read(dir.filePath("id.DB"), &read, &reason),
                 qPrintable(reason));
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].value(0).toString(), QStringLiteral("пароль"));
        QCOMPARE(read.rows[0].value(1).toString(), packed);
        QCOMPARE(read.rows[0].value(2).toDate(), QDate(2003, 2, 28));
        QCOMPARE(read.rows[0].value(6).toString(), single);
        QCOMPARE(read.rows[0].value(11), QVariant(qint64(25)));
        // A memo field left unset reads as invalid, not as an empty string.
        QVERIFY(!read.rows[0].value(7).isValid());

        // The same read and reason objects are reused, so this read must replace the first table's
        // rows.
        QVERIFY2(IsolatedParadoxReader::read(dir.filePath("user.db"), &read, &reason),
                 qPrintable(reason));
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows[0].value(0), QVariant(qint64(7)));
        QCOMPARE(read.rows[0].value(1).toString(), QStringLiteral("Оператор"));
        QCOMPARE(read.rows[0].value(3), QVariant(qint64(-12)));
        QCOMPARE(read.rows[0].value(4).toDate(), QDate(1999, 12, 31));
        QCOMPARE(read.rows[0].value(6).toTime(), QTime(8, 30, 15));
        QCOMPARE(read.rows[0].value(8), QVariant(true));
        QCOMPARE(read.rows[1].value(8), QVariant(false));
        QCOMPARE(read.rows[1].value(4).toDate(), QDate(1, 1, 1));
        // An unset time in the second row reads as invalid, even though its date is set.
        QVERIFY(!read.rows[1].value(6).isValid());
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault");
        // Each row pairs a damage kind for refusesDamagedFiles with a text that the refusal reason
        // must contain.
        QTest::newRow("not a data table") << "file type"
                                          << "повреждён заголовок";
        QTest::newRow("block size") << "block size"
                                    << "неверный размер блока";
        QTest::newRow("truncated in its records") << "truncated"
                                                  << "файл обрезан";
        // The table has 40 records, so a header claiming 41 or 39 must be refused, with the
        // claimed count in the message.
        QTest::newRow("claims more records") << "more records"
                                             << "в заголовке указано записей: 41";
        QTest::newRow("claims fewer records") << "fewer records"
                                              << "в заголовке указано записей: 39";
        QTest::newRow("memo file missing") << "no memo file"
                                           << "нет файла «id.MB»";
        QTest::newRow("memo pointer past the end") << "memo pointer"
                                                   << "за конец файла .MB";
        QTest::newRow("memo file header") << "memo header"
                                          << "повреждён заголовок файла memo";
    }
    void refusesDamagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        QList<QVariantList> rows;
        // Forty records are enough that cutting 1500 bytes lands inside the records, not only in
        // the header.
        for (int i = 1; i <= 40; ++i)
            rows.append(recipient(i, QStringLiteral("Получатель %1").arg(i)));
        QVariantList about(13);
        // A 600-character memo gives the id table a .MB that the memo cases can remove, point
        // past, or damage.
        about[1] = longMemo(600);
        QString error;
        QVERIFY(ParadoxFixture::write(dir.path(), ParadoxFixture::tableOf(Schema::klient(), rows),
                                      &error));
        QVERIFY(ParadoxFixture::write(dir.path(), ParadoxFixture::tableOf(Schema::id(), {about}),
                                      &error));
        const QString klient = dir.filePath("Klient.DB");
        // Damage defaults to Klient.DB. The memo cases switch to id.DB, because only that table
        // has a memo.
        QString table = klient;
        if (damage == "file type") {
            patch(klient, kFileType, QByteArray(1, char(9)));
        } else if (damage == "block size") {
            patch(klient, kBlockSize, QByteArray(1, char(5)));
        } else if (damage == "truncated") {
            QFile file(klient);
            // Drops the last 1500 bytes, so the records the header counts run past the end of the
            // file.
            QVERIFY(file.resize(file.size() - 1500));
        } else if (damage == "more records") {
            patch(klient, kRecordCount, le32(41));
        } else if (damage == "fewer records") {
            patch(klient, kRecordCount, le32(39));
        } else if (damage == "no memo file") {
            QVERIFY(QFile::remove(dir.filePath("id.MB")));
            table = dir.filePath("id.DB");
        } else if (damage == "memo pointer") {
            // The pointer is the last 10 bytes of the memo field (the second of the record,
            // after the password), in the first record of the first block.
            QFile file(dir.filePath("id.DB"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The header size is the little-endian 16-bit value at bytes 2 and 3.
            const int headerSize = qFromLittleEndian<quint16>(file.read(4).constData() + 2);
            file.close();
            const int password = Schema::id().fields.constFirst().size;
            // The offset is the header size plus 6 plus the password field's size plus 20. The
            // value 0x7FFFF000 written there points far beyond the end of the small .MB.
            patch(dir.filePath("id.DB"), headerSize + 6 + password + 20, le32(0x7FFFF000));
            table = dir.filePath("id.DB");
        } else if (damage == "memo header") {
            // Overwriting byte 0 of the .MB with 7 spoils its header while leaving the .DB intact.
            patch(dir.filePath("id.MB"), 0, QByteArray(1, char(7)));
            table = dir.filePath("id.DB");
        }
        ParadoxTable read;
        QString reason;
        QVERIFY(!IsolatedParadoxReader::read(table, &read, &reason));
        QVERIFY2(reason.contains(fault), qPrintable(reason));
        // A refused read must leave no partial rows behind.
        QVERIFY(read.rows.isEmpty());
    }

    // Whatever the fuzzer found is refused by the reader program itself, without a crash.
    void refusesFuzzFindings()
    {
        const QDir findings(QStringLiteral(FUZZ_FINDINGS));
        const QStringList files = findings.entryList(QDir::Files);
        for (const QString& name : files) {
            QTemporaryDir dir;
            QFile input(findings.filePath(name));
            QVERIFY(input.open(QIODevice::ReadOnly));
            // As the fuzzer takes it: the .DB's length, the .DB, then the .MB.
            const QByteArray bytes = input.readAll();
            // The first four bytes give the .DB length in little-endian. Input shorter than that
            // gives a length of 0 and an empty .DB.
            const quint32 dbSize =
                bytes.size() >= 4 ? qFromLittleEndian<quint32>(bytes.constData()) : 0;
            // mid clamps a length that overruns the input, so db may be shorter than dbSize. That
            // is why the .MB starts after db.size().
            const QByteArray db = bytes.mid(4, dbSize);
            QFile out(dir.filePath("t.DB"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(db);
            out.close();
            QFile mb(dir.filePath("t.MB"));
            QVERIFY(mb.open(QIODevice::WriteOnly));
            mb.write(bytes.mid(4 + db.size()));
            mb.close();
            QProcess reader;
            reader.start(QStringLiteral(PARADOX_READER), {dir.filePath("t.DB")});
            // A 60-second wait catches hangs as failures rather than letting the test block.
            QVERIFY(reader.waitForFinished(60000));
            // The program must exit normally with code 0 even on damaged input, because it reports
            // a refusal in its output rather than by exit status.
            QVERIFY2(reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0,
                     qPrintable(name));
            ParadoxTable table;
            QString text;
            // Any outcome except Garbled passes, so a refusal the program sent is acceptable, but
            // unreadable output is not.
            QVERIFY2(ParadoxStream::decode(reader.readAllStandardOutput(), ParadoxLimits(), &table,
                                           &text) != ParadoxStream::Outcome::Garbled,
                     qPrintable(name));
        }
    }

    // The program trusts nothing of the pipe: any cut of a good answer is garbled, not a
    // shorter table.
    void cutAnswersAreGarbled()
    {
        ParadoxTable table;
        table.codePage = 1251;
        table.fields = {{QStringLiteral("Kod"), 4, 4}, {QStringLiteral("Name"), 1, 10}};
        table.rows = {{qint64(1), QStringLiteral("Ёлка")}, {QVariant(), QDate(2020, 1, 2)}};
        const QByteArray bytes = ParadoxStream::encode(table);
        ParadoxTable read;
        QString text;
        // The whole encoded answer must decode and give back exactly the rows that were encoded.
        QCOMPARE(ParadoxStream::decode(bytes, ParadoxLimits(), &read, &text),
                 ParadoxStream::Outcome::Read);
        QCOMPARE(read.rows, table.rows);
        // Every strict prefix, from 0 bytes up to size minus 1, must be Garbled. No prefix may
        // decode as a shorter table.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QCOMPARE(ParadoxStream::decode(bytes.left(cut), ParadoxLimits(), &read, &text),
                     ParadoxStream::Outcome::Garbled);
    }
};

QTEST_GUILESS_MAIN(TestParadoxReader)
#include "tst_paradoxreader.moc"
