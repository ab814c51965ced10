#pragma once

#include "data/database.h"
#include "data/openfailure.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Cursor;
class DataSource;
class RowRef;
class ServerChangeListener;

// The data module: one cursor and one data source per table of the db folder, the key
// rule, the calculated texts and the search guard. Created once, right after the main
// window, and shared by every window, operation and report.
class TDM : public QObject
{
    Q_OBJECT

public:
    using SearchTest = std::function<bool(const RowRef&)>;

    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // Opens the tables where <baseFolder>/marvento.ini says they are (<baseFolder>/db unless
    // its [database] section names a server) in their fixed order; the first table that fails
    // ends the opening silently, leaving it and every later table closed. A server that cannot
    // be used leaves every table closed, the reason in openFailure().
    void DataModuleCreate(const QString& baseFolder);
    // The same on a database already opened (the program's start opens it first).
    void DataModuleCreate(const Database& database);
    QString databaseFolder() const { return m_database.folder(); }
    // Where the tables live, for whatever opens more of them.
    const Database& database() const { return m_database; }
    // The table whose opening ended the start, and why; empty when every table opened.
    const std::optional<OpenFailure>& openFailure() const { return m_openFailure; }
    // For the batch modes: which file did not open and why, on one line.
    QString openFailureLine() const;

    // On a server, what tells every cursor of other seats' writes (its failed() signal says
    // when it stops); null on the table files or when it could not listen.
    ServerChangeListener* serverChanges() const { return m_serverChanges.get(); }
    // Why it could not listen, in Russian; empty when it listens or is not on a server.
    const QString& serverChangesProblem() const { return m_serverChangesProblem; }

    Cursor* Klient() const { return m_klient; }
    Cursor* MyData() const { return m_myData; }
    Cursor* Kateg() const { return m_kateg; }
    Cursor* PrintDaY() const { return m_printDay; }
    Cursor* id() const { return m_id; }
    Cursor* info() const { return m_info; }
    Cursor* user() const { return m_user; }
    Cursor* User_Name() const { return m_userName; }

    DataSource* DSKlient() const { return m_dsKlient; }
    DataSource* DSMyData() const { return m_dsMyData; }
    DataSource* DSKateg() const { return m_dsKateg; }
    DataSource* DSPrintDaY() const { return m_dsPrintDay; }
    DataSource* DSid() const { return m_dsId; }
    DataSource* DSinfo() const { return m_dsInfo; }
    DataSource* DSUser() const { return m_dsUser; }
    DataSource* DSUser_Name() const { return m_dsUserName; }

    // 1 switches the search test on; any other value lets every row pass.
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Largest stored key of the table plus one; 1 for an empty table.
    int QueryMax_int(const QString& TableName_, const QString& FieldTable_);

    // Deletes the current recipient and its print log rows in one transaction.
    void deleteKlientWithLog();

    // The search texts' test, supplied by the recipient list.
    void setSearchTest(SearchTest test) { m_searchTest = std::move(test); }
    bool KlientFilterRecord(const RowRef& row) const;

    // False while no recipient passes the filter: the record panel grid is then disabled.
    bool recordPanelEnabled() const;

Q_SIGNALS:
    void recordPanelEnabledChanged(bool enabled);

private:
    Cursor* cursorForTable(const QString& tableName) const;
    void attachRules();
    void followServerChanges();
    void DSKlientDataChange();

    Database m_database;
    std::unique_ptr<ServerChangeListener> m_serverChanges;
    QString m_serverChangesProblem;
    std::optional<OpenFailure> m_openFailure;
    Cursor* m_klient;
    Cursor* m_myData;
    Cursor* m_kateg;
    Cursor* m_printDay;
    Cursor* m_id;
    Cursor* m_info;
    Cursor* m_user;
    Cursor* m_userName;
    DataSource* m_dsKlient;
    DataSource* m_dsMyData;
    DataSource* m_dsKateg;
    DataSource* m_dsPrintDay;
    DataSource* m_dsId;
    DataSource* m_dsInfo;
    DataSource* m_dsUser;
    DataSource* m_dsUserName;
    int m_tag = 0;
    SearchTest m_searchTest;
};
