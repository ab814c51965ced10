#include "online/tlstrust.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The extra authority of the settings ([tls] ca=) is read from a regular file only: an
// endless device or a pipe there must neither fill the memory nor freeze the window.
class TestTlsTrust : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void caFileThatIsNoRegularFile_isAnErrorAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("endless device") << "/dev/zero";
        QTest::newRow("pipe") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void caFileThatIsNoRegularFile_isAnErrorAtOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = kind;
        if (kind == u"fifo") {
            path = dir.filePath(QStringLiteral("ca.pem"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"folder") {
            path = dir.path();
        }
        QString error;
        const TlsTrust trust = TlsTrust::load(path, &error);
        QVERIFY(!trust.isValid());
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY2(error.contains(kind == u"folder" ? QStringLiteral("папка")
                                                  : QStringLiteral("не обычный файл")),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTlsTrust)
#include "tst_tlstrust.moc"
