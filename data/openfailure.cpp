#include "data/openfailure.h"

#include "data/sqlitetablestore.h"

#include <QDir>
#include <QFileInfo>

OpenFailure OpenFailure::classify(const QString& table, const QString& fileName,
                                  const QString& folder, const QString& detail)
{
    OpenFailure failure{table, fileName, folder, Reason::Damaged, detail};
    const QFileInfo folderInfo(folder);
    const QString path = SqliteTableStore::findFile(folder, fileName);
    if (!folderInfo.isDir())
        failure.reason = Reason::NoFolder;
    else if (path.isEmpty())
        failure.reason = Reason::Missing;
    else if (!QFileInfo(path).isWritable() || !folderInfo.isWritable())
        failure.reason = Reason::ReadOnly;
    return failure;
}

QString OpenFailure::message() const
{
    const QString where = QDir::toNativeSeparators(folder);
    QString text;
    switch (reason) {
    case Reason::NoFolder:
        return QStringLiteral("Папка с таблицами «%1» не найдена. Ни одна таблица не открыта: "
                              "список получателей пуст, команды, которым нужны таблицы, "
                              "не выполнятся.")
            .arg(where);
    case Reason::Missing:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» не найден в папке «%3».")
                   .arg(table, fileName, where);
        break;
    case Reason::ReadOnly:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» или папка «%3» доступны "
                              "только для чтения.")
                   .arg(table, fileName, where);
        break;
    case Reason::Damaged:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» в папке «%3» повреждён "
                              "или не является таблицей программы.\n%4")
                   .arg(table, fileName, where, detail);
        break;
    }
    return text + QStringLiteral("\nЭта таблица и открываемые после неё закрыты.");
}
