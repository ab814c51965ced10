/*
 * Turns the [database] section of an ini file into DatabaseSettings, checking the keys in turn and
 * stopping at the first wrong one. Every failure writes a Russian message through wrong() and
 * returns the default settings, whose engine is the table files, never a half-filled server. Only
 * a section that passes every check yields the PostgreSql engine. The seat falls back to the login
 * of the effective user.
 */
#include "data/databasesettings.h"

#include <QFileInfo>
#include <QSettings>

#include <pwd.h>
#include <unistd.h>

namespace {

QString systemLogin()
{
    // The effective user's password-database entry comes first; the USER variable serves only when
    // there is no entry.
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString wrong(const QString& what)
{
    return QStringLiteral("Ошибка в разделе [database] файла marvento.ini: %1. Программа "
                          "не запущена, таблицы не тронуты.")
        .arg(what);
}

} // namespace

DatabaseSettings DatabaseSettings::read(const QString& iniFile, QString* problem)
{
    // Cleared first, so an empty problem after the call means the settings were read without
    // error.
    problem->clear();
    DatabaseSettings settings;
    // The ordinary start reads no more than this: no file, no section, no engine.
    if (!QFileInfo::exists(iniFile))
        return settings;
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("database"));
    const QString engine = ini.value(QStringLiteral("engine")).toString().trimmed();
    if (engine.isEmpty())
        return settings;
    // The engine name is compared without case, so "PostgreSQL" is accepted.
    if (engine.compare(u"postgresql", Qt::CaseInsensitive) != 0) {
        *problem = wrong(
            QStringLiteral("неизвестный движок «%1» (допустим только postgresql)").arg(engine));
        return settings;
    }
    // Checked before any server key, so a password in the file is refused even when everything
    // else is right.
    if (ini.contains(QStringLiteral("password"))) {
        *problem = wrong(QStringLiteral(
            "в файле записан пароль (password). Пароль в marvento.ini не хранится: уберите его "
            "оттуда и укажите в ~/.pgpass, в переменной PGPASSWORD или в службе PGSERVICE"));
        return settings;
    }
    // A separate object is filled, so every early return below still gives the untouched defaults.
    DatabaseSettings server;
    server.engine = Engine::PostgreSql;
    server.host = ini.value(QStringLiteral("host")).toString().trimmed();
    server.name = ini.value(QStringLiteral("name")).toString().trimmed();
    server.user = ini.value(QStringLiteral("user")).toString().trimmed();
    server.seat = ini.value(QStringLiteral("seat")).toString().trimmed();
    if (server.seat.isEmpty())
        server.seat = systemLogin();
    const QString port = ini.value(QStringLiteral("port")).toString().trimmed();
    // An empty port keeps 5432. "abc" fails to parse and "70000" parses but exceeds 65535; both
    // are refused.
    if (!port.isEmpty()) {
        bool ok = false;
        server.port = port.toInt(&ok);
        if (!ok || server.port < 1 || server.port > 65535) {
            *problem = wrong(QStringLiteral("порт «%1» — не число от 1 до 65535").arg(port));
            return settings;
        }
    }
    if (server.name.isEmpty()) {
        *problem = wrong(QStringLiteral("не указано имя базы данных (name)"));
        return settings;
    }
    if (server.seat.isEmpty()) {
        *problem = wrong(QStringLiteral("не удалось узнать имя рабочего места (seat)"));
        return settings;
    }
    const QString sslMode = ini.value(QStringLiteral("sslmode")).toString().trimmed();
    // A host such as "/run/postgresql" is a local socket and keeps sslmode as written, even empty.
    // A network host with no sslmode gets verify-full. The values are compared with case, so
    // "require" or "VERIFY-FULL" is refused.
    if (server.isLocalSocket()) {
        // A local socket never leaves the machine: there is nothing to encrypt.
        server.sslMode = sslMode;
    } else {
        server.sslMode = sslMode.isEmpty() ? QStringLiteral("verify-full") : sslMode;
        // Anything less than a checked certificate lets a stranger on the way read the
        // address book or pose as the server.
        if (server.sslMode != u"verify-full" && server.sslMode != u"verify-ca") {
            *problem =
                wrong(QStringLiteral("sslmode=%1 для сервера %2 не проверяет его сертификат; "
                                     "для сервера в сети допустимы verify-full и verify-ca")
                          .arg(server.sslMode, server.host));
            return settings;
        }
    }
    return server;
}
