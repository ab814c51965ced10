#include "tests/support/testinstall.h"

#include "tools/tablemaker.h"

#include <QDir>

TestInstall::TestInstall()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("system/db"));
    m_valid = TableMaker::createAll(databaseFolder(), &m_error);
}

QString TestInstall::baseFolder() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("system"));
}

QString TestInstall::databaseFolder() const
{
    return QDir(baseFolder()).filePath(QStringLiteral("db"));
}
