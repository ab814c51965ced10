/*
 * Builds the fixed definition of each table (name, file, key field, typed and sized fields,
 * indexes) and hands each out by reference. The helpers at the top turn a name with a size or type
 * into a FieldDef or IndexDef. Each public accessor keeps its definition in a function-local
 * static, so it is built once on first call and the same object is returned every time. tableFiles
 * gathers those same objects in one fixed order, which the server copy walks.
 */
#include "data/schema.h"

namespace {

FieldDef integer(const char* name)
{
    // Integer fields carry size 0; only text-like fields carry a size.
    return {QLatin1String(name), FieldType::Integer, 0};
}
FieldDef text(const char* name, int size)
{
    return {QLatin1String(name), FieldType::Text, size};
}
FieldDef calc(const char* name, int size)
{
    // Calculated fields are typed as text with a size but of kind Calculated; RowRef reads and
    // writes them through the cursor's calculated list, by field position, not through stored
    // slots.
    return {QLatin1String(name), FieldType::Text, size, FieldKind::Calculated};
}
FieldDef typed(const char* name, FieldType type)
{
    return {QLatin1String(name), type, 0};
}

IndexDef index(const char* name, const char* field, bool descending)
{
    // A one-field index. The tables below pair them: the name ending in 1 is ascending, the one
    // ending in 2 descending, on the same field.
    return {QLatin1String(name), {QLatin1String(field)}, descending};
}

TableDef makeKlient()
{
    TableDef t;
    t.name = QStringLiteral("Klient");
    t.fileName = QStringLiteral("Klient.DB");
    t.keyField = QStringLiteral("Kod");
    // The order here is the field index order, so calculated fields sit between stored ones and
    // their positions are the indexes RowRef uses into the calculated list.
    t.fields = {integer("Kod"),
                text("Name", 100),
                text("Kateg", 100),
                text("IndexPost", 6),
                text("Adres", 255),
                text("Prm", 255),
                text("MetPrint", 5),
                integer("Otkogo"),
                text("MetOpis", 5),
                text("MetZakaz", 5),
                calc("NamePrint", 11),
                calc("NameOpis", 10),
                calc("NameZakaz", 13),
                calc("zero", 1),
                text("MetUvedomlenie", 5),
                calc("MetPrintCheck", 20),
                calc("MetOpisCheck", 20),
                calc("MetzakazCheck", 20),
                calc("MetUvedomlenieCheck", 22),
                calc("Zakaz_Uvedomlenie", 255)};
    t.indexes = {index("Name1", "Name", false),       index("Name2", "Name", true),
                 index("Index1", "IndexPost", false), index("Index2", "IndexPost", true),
                 index("Adres1", "Adres", false),     index("Adres2", "Adres", true),
                 index("kateg1", "Kateg", false),     index("kateg2", "Kateg", true),
                 index("Prm1", "Prm", false),         index("Prm2", "Prm", true)};
    return t;
}

TableDef makeMyData()
{
    TableDef t;
    t.name = QStringLiteral("MyData");
    t.fileName = QStringLiteral("MyData.DB");
    t.keyField = QStringLiteral("Kod");
    t.fields = {integer("Kod"),        text("Name", 100), text("IndexPost", 6),
                text("Adres", 255),    text("Prm", 255),  typed("Met", FieldType::Boolean),
                text("logofile", 255), calc("Mettxt", 1)};
    return t;
}

TableDef makeKateg()
{
    TableDef t;
    t.name = QStringLiteral("Kateg");
    t.fileName = QStringLiteral("Kateg.db");
    t.keyField = QStringLiteral("Kod");
    t.fields = {integer("Kod"), text("Name", 100)};
    t.indexes = {index("Name", "Name", false)};
    return t;
}

TableDef makePrintDay()
{
    TableDef t;
    t.name = QStringLiteral("PrintDaY");
    t.fileName = QStringLiteral("PrintDaY.DB");
    t.keyField = QStringLiteral("Kod");
    // The last field is of kind Lookup, built directly because no helper makes that kind.
    t.fields = {integer("Kod"),
                integer("KodKlient"),
                typed("Data", FieldType::Date),
                integer("KodMyData"),
                text("Razmer", 20),
                {QStringLiteral("otkogo"), FieldType::Text, 100, FieldKind::Lookup}};
    // A two-field index: rows are ordered by KodKlient first, then by Kod among equal KodKlient
    // values.
    t.indexes = {
        {QStringLiteral("n"), {QStringLiteral("KodKlient"), QStringLiteral("Kod")}, false}};
    return t;
}

TableDef makeId()
{
    TableDef t;
    // No keyField is set here, so it keeps whatever TableDef starts with; the server copy allows
    // this table one row in an otherwise empty database.
    t.name = QStringLiteral("id");
    t.fileName = QStringLiteral("id.DB");
    // The editor password is kept as a salted hash ("pbkdf2-sha256$...", about 90
    // characters), never as typed.
    t.fields = {text("id", 128),
                typed("Name", FieldType::Memo),
                typed("DatePrice", FieldType::Date),
                text("Ftpname", 255),
                text("Ftppassword", 255),
                text("Ftplogin", 255),
                typed("Soft", FieldType::Memo),
                typed("Logo", FieldType::Picture),
                text("ServerSMTP", 50),
                text("LoginSMTP", 20),
                text("PassSMTP", 20),
                integer("PortSMTP"),
                text("Email", 50)};
    return t;
}

TableDef makeInfo()
{
    TableDef t;
    t.name = QStringLiteral("info");
    t.fileName = QStringLiteral("info.DB");
    // Unlike the other tables, the key field is spelled in lower case here.
    t.keyField = QStringLiteral("kod");
    t.fields = {integer("kod"), text("Info", 255), typed("Foto", FieldType::Picture)};
    return t;
}

TableDef makeUser()
{
    TableDef t;
    t.name = QStringLiteral("user");
    t.fileName = QStringLiteral("user.db");
    // Kod is AutoIncrement here, not a plain integer; after copying, the server copy moves the
    // sequence of user.kod past the highest copied value.
    t.fields = {typed("Kod", FieldType::AutoIncrement),
                text("Name", 50),
                text("XFile", 255),
                typed("Tip", FieldType::SmallInt),
                typed("Date_Open", FieldType::Date),
                typed("Date_Close", FieldType::Date),
                typed("Time_Open", FieldType::Time),
                typed("Time_Close", FieldType::Time),
                typed("Adm", FieldType::Boolean),
                typed("Foto", FieldType::Picture),
                text("KodModule", 10),
                text("Phone", 20),
                text("Adres", 50)};
    return t;
}

TableDef makeUserName()
{
    TableDef t = makeUser();
    // Keeps fields 0 to 10, Kod through KodModule, dropping Phone and Adres; name and file name
    // stay those of user.
    t.fields = t.fields.mid(0, 11);
    return t;
}

} // namespace

namespace Schema {

const TableDef& klient()
{
    // One instance for the program's life; the server copy relies on this by comparing definitions
    // by address with &Schema::klient() and &Schema::id().
    static const TableDef t = makeKlient();
    return t;
}
const TableDef& myData()
{
    static const TableDef t = makeMyData();
    return t;
}
const TableDef& kateg()
{
    static const TableDef t = makeKateg();
    return t;
}
const TableDef& printDay()
{
    static const TableDef t = makePrintDay();
    return t;
}
const TableDef& id()
{
    static const TableDef t = makeId();
    return t;
}
const TableDef& info()
{
    static const TableDef t = makeInfo();
    return t;
}
const TableDef& user()
{
    static const TableDef t = makeUser();
    return t;
}
const TableDef& userName()
{
    static const TableDef t = makeUserName();
    return t;
}

const QList<const TableDef*>& tableFiles()
{
    // User_Name is left out because it reads the same user.db as user. The server copy checks and
    // copies tables in exactly this order.
    static const QList<const TableDef*> all = {&user(),     &klient(), &kateg(), &myData(),
                                               &printDay(), &id(),     &info()};
    return all;
}

} // namespace Schema
