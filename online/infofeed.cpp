#include "online/infofeed.h"

#include "data/cursor.h"
#include "data/datafolderpermissions.h"
#include "online/connectioncheck.h"
#include "online/feedarchive.h"
#include "online/feedinstaller.h"
#include "online/filefetcher.h"
#include "online/onlinesettings.h"
#include "online/tlstrust.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

InfoFeed::InfoFeed(const FeedWindow& window, const Database& database, Cursor* id, Cursor* info,
                   QObject* parent)
    : QObject(parent), m_window(window), m_database(database), m_id(id), m_info(info),
      m_fetcher(new FileFetcher(this)), m_clock(&QDate::currentDate),
      m_connected(&ConnectionCheck::IsConnectedToInternet)
{
    connect(m_window.Timer1, &QTimer::timeout, this, &InfoFeed::Timer1Timer);
    connect(m_window.Timer2, &QTimer::timeout, this,
            [this] { runGuarded(m_window.window, [this] { Timer2Timer(); }); });
    connect(m_fetcher, &FileFetcher::finished, this, &InfoFeed::downloaded);
}

InfoFeed::~InfoFeed() = default;

bool InfoFeed::isDownloadDay(const QDate& date)
{
    switch (date.day()) {
    case 1:
    case 7:
    case 14:
    case 21:
    case 28:
        return true;
    default:
        return false;
    }
}

void InfoFeed::Timer1Timer()
{
    // A one-shot: neither a second tick nor a tick while the download waits.
    m_window.Timer1->stop();
    if (m_fired)
        return;
    m_fired = true;
    m_running = true;
    m_window.Timer2->stop();
    *m_window.metftp = false;
    if (!isDownloadDay(m_clock()))
        return finishTick(QString());
    if (!m_connected())
        return reloadInfoText();

    const OnlineSettings settings(m_window.baseFolder);
    QString error;
    const TlsTrust trust = TlsTrust::load(settings.caFile(), &error);
    if (!trust.isValid())
        return finishTick(error);
    m_fetcher->setSslConfiguration(trust.configuration());
    const QString archive = QDir(m_window.baseFolder).filePath(QStringLiteral("db/info.zip"));
    m_fetcher->GetInetFile(settings.feedUrl(), archive);
    // The tick goes on in downloaded() once the exchange is over.
}

void InfoFeed::downloaded(bool ok, const QString& error)
{
    if (!ok)
        return finishTick(error);
    unpackAndReload();
}

void InfoFeed::unpackAndReload()
{
    const QDir db(QDir(m_window.baseFolder).filePath(QStringLiteral("db")));
    // Staged beside the tables, so that moving the files in is a rename on one disk.
    QTemporaryDir staging(db.filePath(QStringLiteral(".feed-XXXXXX")));
    if (!staging.isValid())
        return finishTick(QStringLiteral("Не удалось создать временную папку в %1: %2")
                              .arg(db.path(), staging.errorString()));
    QStringList files;
    QString error;
    if (!FeedArchive().extract(db.filePath(QStringLiteral("info.zip")), staging.path(), &files,
                               &error) ||
        !FeedInstaller::checkTables(staging.path(), files, &error))
        return finishTick(error);
    m_id->close();
    m_info->close();
    m_tablesClosed = true;
    if (!FeedInstaller::install(staging.path(), files, m_database, db.path(), &error))
        return finishTick(error);
    reopenTables();
    reloadInfoText();
}

void InfoFeed::reloadInfoText()
{
    if (!m_window.loadInfoText || !m_window.loadInfoText())
        return finishTick(
            QStringLiteral("Не удалось прочитать файл %1")
                .arg(QDir(m_window.baseFolder).filePath(QStringLiteral("db/info.txt"))));
    m_window.sLabelInfo->setText(m_window.Memo1->toPlainText());
    *m_window.metftp = true;
    finishTick(QString());
}

void InfoFeed::finishTick(const QString& error)
{
    m_window.Timer1->stop();
    if (!*m_window.metftp)
        m_window.Timer2->start();
    m_running = false;
    // The archive and the files it brought are the user's alone, like the rest of the folder.
    DataFolderPermissions::tighten(QDir(m_window.baseFolder).filePath(QStringLiteral("db")));
    reopenTables();
    if (!error.isEmpty())
        Prompter::instance().error(m_window.window, error);
    Q_EMIT feedTickFinished();
}

void InfoFeed::reopenTables()
{
    // Only what the tick closed: a table that failed at start stays as it was.
    if (!m_tablesClosed)
        return;
    m_tablesClosed = false;
    runGuarded(m_window.window, [this] {
        m_id->open();
        m_info->open();
    });
}

void InfoFeed::Timer2Timer()
{
    if (*m_window.info) {
        m_window.sLabelInfo->setText(m_window.Memo1->toPlainText());
        *m_window.info = false;
        return;
    }
    // The caption ends with the last message in key order; an empty table leaves it.
    for (; !m_info->eof(); m_info->next())
        m_window.footerCaption->setText(m_info->text(QStringLiteral("Info")));
    m_info->first();
    *m_window.info = true;
}
