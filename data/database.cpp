#include "data/database.h"

#include "data/sqlitetablestore.h"

#include <QDir>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

} // namespace

QString Database::driverName()
{
    return kDriver;
}

bool Database::isAvailable()
{
    return QSqlDatabase::isDriverAvailable(kDriver);
}

std::shared_ptr<TableStore> Database::openTable(const QString& fileName,
                                                const QString& tableName) const
{
    return std::make_shared<SqliteTableStore>(m_folder, fileName, tableName);
}

QString Database::findFile(const QString& fileName) const
{
    return SqliteTableStore::findFile(m_folder, fileName);
}

QString Database::filePath(const QString& fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

std::unique_ptr<DbConnection> Database::connection(const QString& path, DbConnection::Mode mode,
                                                   const QString& purpose) const
{
    return std::unique_ptr<DbConnection>(new DbConnection(kDriver, path, mode, purpose));
}
