#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh installation folder for one test: <root>/system/db with empty table files made
// by the same tool the build uses.
class TestInstall
{
public:
    TestInstall();
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString root() const { return m_dir.path(); }
    QString baseFolder() const;     // <root>/system
    QString databaseFolder() const; // <root>/system/db
    // Stores a sender with name, index and address, so that the program's first showing
    // does not stop to ask for one.
    bool addCompleteSender() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};
