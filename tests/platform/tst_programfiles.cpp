/*
 * Tests ProgramFiles::claims, which decides whether an output path that a script names would
 * overwrite the program's own files or the data folder. initTestCase builds the tree described
 * above the class once in m_root, and every data row uses it. Each row resolves its path from
 * <root>/system, which is both the base and the current folder. A claimed path must give an error
 * that contains the row's message part and the output's file name. A row with an empty message
 * part must not be claimed.
 */
#include "platform/programfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The content does not matter, because the files only need to exist. A failed open fails the test
// and names the path.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

} // namespace

// An installation as the program's own files lie in it, with links into it from outside:
//   <root>/Start, <root>/system/{Vozaziz, marvento.ini, export.xlsx, journal.xlsx, T.fr3},
//   <root>/system/db/{Klient.DB, MyData.DB}, <root>/out/ (a folder of the user's),
//   <root>/out/dblink -> system/db, <root>/out/syslink -> system,
//   <root>/out/klient.pdf -> system/db/Klient.DB, <root>/out/new.pdf -> system/db/new.pdf
//   (dangling), <root>/system/mine.fr3 -> <root>/out/elsewhere.txt.
class TestProgramFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkpath(QStringLiteral("system/db")));
        QVERIFY(root.mkpath(QStringLiteral("out")));
        for (const char* file :
             {"Start", "system/Vozaziz", "system/marvento.ini", "system/export.xlsx",
              "system/journal.xlsx", "system/С4_324х229mm.fr3", "system/db/Klient.DB",
              "system/db/MyData.DB", "out/elsewhere.txt"})
            writeFile(root.filePath(QString::fromUtf8(file)), "own");
        // The first three links use absolute targets, so they resolve from wherever they are
        // followed.
        QVERIFY(QFile::link(root.filePath("system/db"), root.filePath("out/dblink")));
        QVERIFY(QFile::link(root.filePath("system"), root.filePath("out/syslink")));
        QVERIFY(QFile::link(root.filePath("system/db/Klient.DB"), root.filePath("out/klient.pdf")));
        // The relative target resolves from out/ to system/db/new.pdf, which is never created, so
        // the link dangles.
        QVERIFY(QFile::link(QStringLiteral("../system/db/new.pdf"), root.filePath("out/new.pdf")));
        // A link inside system that points out, so a name in the program's folder leads to a file
        // outside it.
        QVERIFY(QFile::link(root.filePath("out/elsewhere.txt"), root.filePath("system/mine.fr3")));
    }

    void claims_data()
    {
        QTest::addColumn<QString>("output"); // relative to the base folder, as a script names it
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("a table") << "db/Klient.DB"
                                 << "папке данных";
        QTest::newRow("a new file in the data folder") << "db/new.pdf"
                                                       << "папке данных";
        QTest::newRow("the data folder itself") << "db"
                                                << "папке данных";
        QTest::newRow("a table through a linked folder") << "../out/dblink/MyData.DB"
                                                         << "папке данных";
        QTest::newRow("a table through a link") << "../out/klient.pdf"
                                                << "папке данных";
        QTest::newRow("a dangling link into the data folder") << "../out/new.pdf"
                                                              << "папке данных";
        QTest::newRow("a way round through ..") << "../out/dblink/../db/Klient.DB"
                                                << "папке данных";
        QTest::newRow("settings") << "marvento.ini"
                                  << "самой программы";
        // The upper-case name is reached through the linked system folder.
        QTest::newRow("settings not made yet") << "../out/syslink/MARVENTO.INI"
                                               << "самой программы";
        QTest::newRow("a template") << "С4_324х229mm.fr3"
                                    << "самой программы";
        // A template name that does not exist yet, in upper case, is still claimed as the
        // program's.
        QTest::newRow("a new template name") << "новый.FR3"
                                             << "самой программы";
        // elsewhere.txt lies in the user's folder, but system/mine.fr3 links to it, so it is
        // claimed.
        QTest::newRow("a template that is a link") << "../out/elsewhere.txt"
                                                   << "самой программы";
        QTest::newRow("the journal template") << "journal.xlsx"
                                              << "самой программы";
        QTest::newRow("the export template through a linked folder") << "../out/syslink/export.xlsx"
                                                                     << "самой программы";
        QTest::newRow("the program") << "Vozaziz"
                                     << "самой программы";
        QTest::newRow("the launcher") << "../Start"
                                      << "самой программы";
        // An empty message part marks a path that must not be claimed.
        QTest::newRow("a new PDF beside the program") << "envelopes.pdf"
                                                      << "";
        QTest::newRow("a PDF in the user's folder") << "../out/envelopes.pdf"
                                                    << "";
        // The name shares its first letters with the db folder but is not inside it.
        QTest::newRow("a file whose name begins like the data folder") << "db.pdf"
                                                                       << "";
        QTest::newRow("a folder that does not exist") << "nowhere/out.pdf"
                                                      << "";
    }
    void claims()
    {
        QFETCH(QString, output);
        QFETCH(QString, messagePart);
        const QString base = QDir(m_root.path()).filePath(QStringLiteral("system"));
        const QString previous = QDir::currentPath();
        // Relative outputs are resolved against the current folder, so it is set to the base. It
        // is restored before any comparison, so a failing row does not leave later rows in the
        // wrong folder.
        QDir::setCurrent(base);
        QString error;
        const bool claimed = ProgramFiles(base).claims(output, &error);
        QDir::setCurrent(previous);
        QCOMPARE(claimed, !messagePart.isEmpty());
        if (claimed) {
            QVERIFY2(error.contains(messagePart), qPrintable(error));
            // The error must name the file itself: for "../out/klient.pdf" it must contain
            // "klient.pdf".
            QVERIFY2(error.contains(QFileInfo(output).fileName()), qPrintable(error));
        }
    }

private:
    // Created once for the whole class and removed when the test object is destroyed, so every row
    // sees the same tree.
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_programfiles.moc"
