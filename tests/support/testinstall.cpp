/*
 * Prepares a throwaway installation. The temporary folder gets system/db, and TableMaker fills it
 * with empty tables. addCompleteSender later opens the data module over system to insert one
 * sender row.
 */
#include "tests/support/testinstall.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "tools/tablemaker.h"

#include <QDir>

TestInstall::TestInstall()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("system/db"));
    // Valid only when TableMaker reports success; on failure m_error holds its message.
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

bool TestInstall::addCompleteSender() const
{
    TDM dm;
    dm.DataModuleCreate(baseFolder());
    Cursor* sender = dm.MyData();
    // False when the sender table cannot be opened, for example after a failed install.
    if (!sender->isOpen())
        return false;
    sender->insert();
    sender->setValue(QStringLiteral("Name"), QStringLiteral("ООО «Отправитель»"));
    sender->setValue(QStringLiteral("IndexPost"), QStringLiteral("101000"));
    sender->setValue(QStringLiteral("Adres"), QStringLiteral("г. Москва, ул. Мясницкая, д. 1"));
    sender->post();
    return true;
}
