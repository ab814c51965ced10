#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

struct TableDef;

// Paradox tables for the tests, written by pxlib's own writer from our table definitions,
// as an old installation kept them. Texts are encoded here into the table's code page before
// pxlib sees them (pxlib's own recoding crashes on a text that fills its field).
namespace ParadoxFixture {

struct Field
{
    QByteArray name;
    quint8 type = 0;
    int size = 0;
};

struct Table
{
    QString fileName;
    QList<Field> fields;
    QList<QVariantList> rows; // one value per field; an invalid QVariant is empty
    int codePage = 1251;
    int primaryKeyFields = 1;
};

// The stored fields of one of our tables, with the Paradox types the old program used.
Table tableOf(const TableDef& def, const QList<QVariantList>& rows = {});

// Writes folder/fileName and, when the table has memo fields, its .MB. False with a message.
bool write(const QString& folder, const Table& table, QString* error);

// A row of Klient: Kod, Name, Kateg, IndexPost, Adres, Prm, marks and Otkogo.
QVariantList recipient(int kod, const QString& name, const QString& address = {});

} // namespace ParadoxFixture
