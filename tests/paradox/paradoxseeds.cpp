// Writes the seeds of the Paradox reader's fuzzer into a folder: fixture tables as the fuzzer
// takes them (the .DB's length, the .DB, then the .MB if any).
#include "data/schema.h"
#include "tests/paradox/paradoxfixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QtEndian>

#include <cstdio>

namespace {

// Writes the table into a temporary folder, then builds the seed: the .DB's length as four
// little-endian bytes, the .DB, then the .MB. For example, a 4096-byte .DB starts the seed with 00
// 10 00 00.
bool pack(const QString& folder, const ParadoxFixture::Table& table, const QString& seed)
{
    QTemporaryDir dir;
    QString error;
    if (!ParadoxFixture::write(dir.path(), table, &error))
        return false;
    QFile db(dir.filePath(table.fileName));
    // The .MB name takes fileName only up to its first dot.
    QFile mb(dir.filePath(table.fileName.section(u'.', 0, 0) + QStringLiteral(".MB")));
    if (!db.open(QIODevice::ReadOnly))
        return false;
    const QByteArray dbBytes = db.readAll();
    // A table without memo fields has no .MB; the failed open gives an empty tail.
    const QByteArray mbBytes = mb.open(QIODevice::ReadOnly) ? mb.readAll() : QByteArray();
    QByteArray bytes(4, '\0');
    qToLittleEndian(quint32(dbBytes.size()), bytes.data());
    QFile out(QDir(folder).filePath(seed));
    // Fails when the seed cannot be opened or nothing is written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes + dbBytes + mbBytes) > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QFile::decodeName(argv[1]);
    QDir().mkpath(folder);
    QList<QVariantList> recipients;
    // Thirty recipients, each with a distinct key, name and address.
    for (int i = 1; i <= 30; ++i)
        recipients.append(ParadoxFixture::recipient(i, QStringLiteral("Получатель %1").arg(i),
                                                    QStringLiteral("ул. Мира, %1").arg(i)));
    ParadoxFixture::Table klient = ParadoxFixture::tableOf(Schema::klient(), recipients);
    // The same rows again, in code page 866 instead of 1251.
    ParadoxFixture::Table klient866 = klient;
    klient866.codePage = 866;
    QVariantList about(13);
    about[0] = QStringLiteral("пароль");
    // A 300-character text and a 5000-character text, for the cut to field width and for blob
    // data.
    about[1] = QString(300, QChar(u'ж'));
    about[2] = QDate(2001, 5, 6);
    about[6] = QString(5000, QChar(u'ф'));
    QVariantList user(13);
    user[0] = 1;
    user[1] = QStringLiteral("Оператор");
    user[3] = 3;
    user[4] = QDate(1999, 1, 2);
    user[6] = QTime(9, 0);
    user[8] = true;
    // && stops at the first seed that fails, and the exit code is then 1.
    const bool ok =
        pack(folder, klient, QStringLiteral("klient-1251.seed")) &&
        pack(folder, klient866, QStringLiteral("klient-866.seed")) &&
        pack(folder, ParadoxFixture::tableOf(Schema::id(), {about}),
             QStringLiteral("id-memo.seed")) &&
        pack(folder, ParadoxFixture::tableOf(Schema::user(), {user}), QStringLiteral("user.seed"));
    return ok ? 0 : 1;
}
