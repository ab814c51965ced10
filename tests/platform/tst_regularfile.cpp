/*
 * Tests RegularFile::read with a 1000-byte limit on a small regular file, a link to it, files of
 * exactly 1000 and 1001 bytes, a missing path, a folder, a FIFO, /dev/zero and a link to
 * /dev/zero. Each row checks the result code and a part of the reason text, and checks that the
 * data is replaced on success and emptied on failure.
 */
#include "platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Files named by settings and templates are read only when they are regular files within
// the limit; a pipe with no writer, or an endless device, must come back at once.
class TestRegularFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reasonPart");
        // An empty reason part matches any reason, because every string contains the empty string.
        QTest::newRow("regular") << "regular" << int(RegularFile::Result::Read) << "";
        QTest::newRow("link to a regular file") << "link" << int(RegularFile::Result::Read) << "";
        QTest::newRow("exactly the limit") << "limit" << int(RegularFile::Result::Read) << "";
        QTest::newRow("over the limit")
            << "large" << int(RegularFile::Result::TooLarge) << "больше";
        QTest::newRow("missing") << "missing" << int(RegularFile::Result::Missing) << "не найден";
        QTest::newRow("folder") << "folder" << int(RegularFile::Result::NotRegular) << "папка";
        QTest::newRow("pipe without a writer")
            << "fifo" << int(RegularFile::Result::NotRegular) << "канал";
        QTest::newRow("endless device")
            << "/dev/zero" << int(RegularFile::Result::NotRegular) << "устройство";
        QTest::newRow("link to an endless device")
            << "devlink" << int(RegularFile::Result::NotRegular) << "устройство";
    }
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr qint64 kLimit = 1000;
        const QString regular = dir.filePath(QStringLiteral("a.txt"));
        QFile file(regular);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds 1000 bytes for the limit row, 1001 for the large row, and 5 otherwise.
        file.write(QByteArray(kind == u"limit" ? kLimit : kind == u"large" ? kLimit + 1 : 5, 'x'));
        file.close();
        QString path = regular;
        if (kind == u"link" || kind == u"devlink") {
            path = dir.filePath(QStringLiteral("link"));
            QVERIFY(QFile::link(kind == u"link" ? regular : QStringLiteral("/dev/zero"), path));
        } else if (kind == u"missing") {
            path = dir.filePath(QStringLiteral("missing.txt"));
        } else if (kind == u"folder") {
            path = dir.path();
        } else if (kind == u"fifo") {
            path = dir.filePath(QStringLiteral("pipe"));
            // A FIFO with no writer: a plain blocking open for reading would wait, and read must
            // return at once instead.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind.startsWith(u'/')) {
            path = kind;
        }
        // The data is prefilled so the test can see it replaced on success and emptied on every
        // failure.
        QByteArray data = "stale";
        QString reason;
        // The result is compared as an int because the data column stores the enum as int.
        QCOMPARE(int(RegularFile::read(path, kLimit, &data, &reason)), result);
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
        if (result == int(RegularFile::Result::Read))
            QCOMPARE(data, QByteArray(kind == u"limit" ? kLimit : 5, 'x'));
        else
            QVERIFY(data.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
