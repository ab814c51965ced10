/*
 * Fills an SQLite file named Klient.DB in a given folder with generated recipient rows, and reads
 * the process's resident memory from Linux proc files. fill opens its own named connection,
 * inserts every row through one prepared statement inside one transaction, and then removes the
 * connection. The memory helpers parse /proc/self/status, and forgetSetUpMemory hands freed heap
 * back and clears the peak, so later readings leave out the set-up.
 */
#include "bench/sampleaddressbook.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <malloc.h>

namespace {

const QStringList kSurnames = {
    "Иванов",      "Смирнов",   "Кузнецов",   "Попов",    "Васильев", "Петров",    "Соколов",
    "Михайлов",    "Новиков",   "Фёдоров",    "Морозов",  "Волков",   "Алексеев",  "Лебедев",
    "Семёнов",     "Егоров",    "Павлов",     "Козлов",   "Степанов", "Николаев",  "Орлов",
    "Андреев",     "Макаров",   "Никитин",    "Захаров",  "Зайцев",   "Соловьёв",  "Борисов",
    "Яковлев",     "Григорьев", "Романов",    "Воробьёв", "Сергеев",  "Кузьмин",   "Фролов",
    "Александров", "Дмитриев",  "Королёв",    "Гусев",    "Киселёв",  "Ильин",     "Максимов",
    "Поляков",     "Сорокин",   "Виноградов", "Ковалёв",  "Белов",    "Медведев",  "Антонов",
    "Тарасов",     "Жуков",     "Баранов",    "Филиппов", "Комаров",  "Давыдов",   "Беляев",
    "Герасимов",   "Богданов",  "Осипов",     "Сидоров",  "Матвеев",  "Титов",     "Марков",
    "Миронов",     "Крылов",    "Куликов",    "Карпов",   "Власов",   "Мельников", "Денисов"};
const QStringList kFirst = {"Александр", "Сергей",  "Дмитрий",  "Андрей", "Алексей", "Иван",
                            "Михаил",    "Евгений", "Николай",  "Ольга",  "Елена",   "Татьяна",
                            "Наталья",   "Ирина",   "Светлана", "Анна",   "Юлия",    "Мария"};
const QStringList kPatronymic = {"Александрович", "Сергеевич", "Иванович",   "Петрович",
                                 "Николаевич",    "Андреевна", "Викторовна", "Ивановна"};
const QStringList kCompanies = {"ООО «Ромашка»", "АО «Север»",  "ИП",
                                "ООО «Вектор»",  "ГБУ «Центр»", "ООО «Стройинвест»",
                                "ПАО «Энергия»"};
const QStringList kCities = {
    "г. Москва",  "г. Санкт-Петербург", "г. Новосибирск", "г. Екатеринбург",
    "г. Казань",  "г. Нижний Новгород", "г. Челябинск",   "г. Самара",
    "г. Омск",    "г. Ростов-на-Дону",  "г. Уфа",         "г. Красноярск",
    "г. Воронеж", "г. Пермь",           "г. Волгоград"};
const QStringList kStreets = {"ул. Ленина",   "ул. Советская", "ул. Мира",       "пр-т Победы",
                              "ул. Садовая",  "ул. Гагарина",  "ул. Пушкина",    "ул. Лесная",
                              "ул. Школьная", "наб. Фонтанки", "ул. Молодёжная", "пер. Строителей"};
const QStringList kGroups = {
    "Клиенты", "Постоянные клиенты", "Поставщики", "Банки", "Налоговая", "Партнёры", ""};
// Each pick is uniform over the entries, so repeated empty entries make empty values more likely:
// three of the seven notes are empty.
const QStringList kNotes = {
    "", "", "", "договор №", "оплата до 25 числа", "бухгалтерия", "не звонить после 18:00"};

// bounded(n) yields 0 to n-1, which is always a valid index into a non-empty list.
QString pick(QRandomGenerator& rng, const QStringList& list)
{
    return list.at(int(rng.bounded(quint32(list.size()))));
}

} // namespace

namespace SampleAddressBook {

bool fill(const QString& dbFolder, int count, QString* error, bool marked)
{
    // A named connection keeps the set-up apart from the default connection. The inner scope
    // destroys db and q before removeDatabase runs, so nothing still uses the connection when it
    // is removed.
    const QString connection = QStringLiteral("sample-address-book");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbFolder + QStringLiteral("/Klient.DB"));
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        // A fixed seed makes every run produce the same rows, so figures from different runs
        // compare.
        QRandomGenerator rng(20261215);
        // With one transaction, the inserts are not each committed on their own.
        db.transaction();
        QSqlQuery q(db);
        // The last three flag columns are always 'False'. MetPrint, the seventh value, carries the
        // marked flag as the text True or False.
        q.prepare(QStringLiteral(
            "INSERT INTO \"Klient\" (\"Kod\",\"Name\",\"Kateg\",\"IndexPost\",\"Adres\",\"Prm\","
            "\"MetPrint\",\"MetOpis\",\"MetZakaz\",\"MetUvedomlenie\") "
            "VALUES (?,?,?,?,?,?,?,'False','False','False')"));
        // Kod runs from 1 to count. The loop stops at the first failed insert, and the false ok
        // then skips the commit.
        for (int i = 1; i <= count && ok; ++i) {
            QString name;
            // bounded(6) gives 0 to 5, so about one row in six is a company and a surname. The
            // rest are surname, first name and patronymic.
            if (rng.bounded(6) == 0)
                name = pick(rng, kCompanies) + u' ' + pick(rng, kSurnames);
            else
                name =
                    pick(rng, kSurnames) + u' ' + pick(rng, kFirst) + u' ' + pick(rng, kPatronymic);
            // The upper bound is exclusive, so the index runs from 100000 to 999998 and always has
            // six digits.
            const QString index = QStringLiteral("%1").arg(rng.bounded(100000, 999999));
            // The house number is 1 to 199 and the flat 1 to 399, since bounded's upper limit is
            // exclusive.
            const QString adres =
                pick(rng, kCities) + QStringLiteral(", ") + pick(rng, kStreets) +
                QStringLiteral(", д. %1, кв. %2").arg(rng.bounded(1, 200)).arg(rng.bounded(1, 400));
            // Values bind by position, in the order of the seven placeholders.
            q.addBindValue(i);
            q.addBindValue(name);
            q.addBindValue(pick(rng, kGroups));
            q.addBindValue(index);
            q.addBindValue(adres);
            q.addBindValue(pick(rng, kNotes));
            q.addBindValue(marked ? QStringLiteral("True") : QStringLiteral("False"));
            if (!q.exec()) {
                *error = q.lastError().text();
                ok = false;
            }
        }
        // A failed commit also makes fill return false. error is set only on open and insert
        // failures.
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Takes the first number after key, which the kernel gives in kB, and divides it by 1024. For
// example, "VmRSS:   20480 kB" gives 20.0. Returns -1 when the file cannot be read or has no such
// line.
static double statusMiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double residentMiB()
{
    return statusMiB("VmRSS:");
}

double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

void forgetSetUpMemory()
{
    // Returns free heap pages to the system, so the resident size drops. If clear_refs cannot be
    // opened, the peak still includes the set-up.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the peak resident size
}

} // namespace SampleAddressBook
