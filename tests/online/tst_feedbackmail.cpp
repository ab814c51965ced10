/*
 * Drives the feedback window end to end against three local SMTP servers started from
 * smtp_server.py: one offering STARTTLS, one without TLS, and one that refuses the login. Each
 * case builds a MailFixture, which writes the ini with the CA file, opens the data module and the
 * window, then stores the mail settings in the id table. The case fills in the fields, presses the
 * send button and waits for sendingFinished. Outcomes are read from the messages the
 * ScriptedPrompter recorded and from the JSON files the servers drop into their inbox folders,
 * which init empties before each case.
 */
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "online/feedbackmessage.h"
#include "online/tformout.h"
#include "platform/prompter.h"
#include "tests/online/serverprocess.h"
#include "tests/online/testcertificates.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

namespace {

// The two result texts the window reports as information; every sending ends in exactly one of
// them.
const QString kSent = QStringLiteral("Письмо отправлено!");
const QString kNotSent = QStringLiteral("Письмо не отправлено!");

// A fresh install whose settings row names the given mail server, and the feedback window.
struct MailFixture
{
    MailFixture(int port, const QString& caFile)
    {
        QString ini;
        // An empty caFile leaves the ini empty, so the TLS server's certificate cannot be checked
        // against the test authority.
        if (!caFile.isEmpty())
            ini = QStringLiteral("[tls]\nca=%1\n").arg(caFile);
        QFile settings(QDir(install.baseFolder()).filePath(QStringLiteral("marvento.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write(ini.toUtf8());
        settings.close();
        dm.DataModuleCreate(install.baseFolder());
        form = std::make_unique<TFormOut>(dm.id(), install.baseFolder());
        // Stored after the window exists: the window reads them when it sends.
        storeSettings(QStringLiteral("support@example.ru"), port);
    }

    // Written through a connection of its own, as another program (or the archive) would.
    void storeSettings(const QString& email, int port)
    {
        Cursor id(Schema::id());
        // Because dm is bypassed, the window sees these values only if it reads the table again
        // when it sends; settingsAreReadForEachSending relies on this.
        id.setStore(std::make_shared<SqliteTableStore>(
            install.databaseFolder(), QStringLiteral("id.DB"), QStringLiteral("id")));
        id.open();
        id.first();
        id.setValue(QStringLiteral("ServerSMTP"), QStringLiteral("127.0.0.1"));
        id.setValue(QStringLiteral("PortSMTP"), port);
        id.setValue(QStringLiteral("LoginSMTP"), QStringLiteral("feedback"));
        id.setValue(QStringLiteral("PassSMTP"), QStringLiteral("s3cret"));
        id.setValue(QStringLiteral("Email"), email);
        id.post();
    }

    void type(const QString& name, const QString& reply, const QString& text)
    {
        // Widgets are looked up by object name; if one is renamed, findChild returns null and the
        // test crashes here.
        form->findChild<QLineEdit*>(QStringLiteral("sEditName"))->setText(name);
        form->findChild<QLineEdit*>(QStringLiteral("sEditMail"))->setText(reply);
        form->findChild<QPlainTextEdit*>(QStringLiteral("sMemo1"))->setPlainText(text);
    }

    QAbstractButton* sendButton() const
    {
        return form->findChild<QAbstractButton*>(QStringLiteral("sButton1"));
    }

    // Shows the window, presses "Отправить" and waits for the outcome.
    bool send()
    {
        form->show();
        // The spy is created before the click so a signal emitted during the click itself is still
        // counted; wait returns false if none arrives within 60 seconds.
        QSignalSpy finished(form.get(), &TFormOut::sendingFinished);
        sendButton()->click();
        return finished.wait(60000);
    }

    TestInstall install;
    ScriptedPrompter prompter;
    TDM dm;
    std::unique_ptr<TFormOut> form;
};

// Collects every mail*.json in the folder, sorted by name, which settingsAreReadForEachSending
// relies on for the order of two mails. A file that cannot be read or parsed adds an empty object.
QList<QJsonObject> receivedMail(const QString& folder)
{
    QList<QJsonObject> mail;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("mail*.json")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::ReadOnly);
        mail << QJsonDocument::fromJson(file.readAll()).object();
    }
    return mail;
}

} // namespace

// The feedback window against private SMTP servers: one with STARTTLS, one without TLS,
// one that refuses the login.
class FeedbackMailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void sentMail_data();
    void sentMail();
    void notSent_data();
    void notSent();
    void settingsAreReadForEachSending();
    void secondPressWhileSending_doesNothing();
    void unreadableSettings_keepWindowOpen();
    void resultBoxes_arePlain_data();
    void resultBoxes_arePlain();

private:
    // Members are built in order, so the certificates exist before initTestCase starts the
    // servers. The refusing server shares the plain inbox, so any mail it accepted would show up
    // there.
    TestCertificates m_certificates;
    QTemporaryDir m_inbox;
    QTemporaryDir m_plainInbox;
    ServerProcess m_tls;
    ServerProcess m_plain;
    ServerProcess m_refusing;
};

void FeedbackMailTest::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    const QString script = ServerProcess::script("smtp_server.py");
    // Each server gets its port on the command line, so a free port is found first for every one
    // of them.
    const int tlsPort = ServerProcess::freePort();
    QVERIFY2(m_tls.start({script, QStringLiteral("starttls"), QString::number(tlsPort),
                          m_inbox.path(), m_certificates.certificate(), m_certificates.key()}),
             qPrintable(m_tls.error()));
    const int plainPort = ServerProcess::freePort();
    QVERIFY2(m_plain.start({script, QStringLiteral("plain"), QString::number(plainPort),
                            m_plainInbox.path()}),
             qPrintable(m_plain.error()));
    const int refusingPort = ServerProcess::freePort();
    QVERIFY2(
        m_refusing.start({script, QStringLiteral("refuse"), QString::number(refusingPort),
                          m_plainInbox.path(), m_certificates.certificate(), m_certificates.key()}),
        qPrintable(m_refusing.error()));
    // The servers were told their ports; remember them for the cases.
    setProperty("tlsPort", tlsPort);
    setProperty("plainPort", plainPort);
    setProperty("refusingPort", refusingPort);
}

void FeedbackMailTest::init()
{
    // Empties both inboxes so each case sees only its own mail and login records.
    for (const QString& folder : {m_inbox.path(), m_plainInbox.path()}) {
        QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }
}

void FeedbackMailTest::sentMail_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    // charset is the charset the received mail must declare. Cyrillic fits Windows-1251, while the
    // Chinese characters force UTF-8.
    QTest::addColumn<QString>("charset");
    QTest::newRow("Cyrillic in Windows-1251, several lines")
        << "Иван Петров"
        << "ivan@example.ru"
        << "Строка первая\nСтрока вторая\n\nПосле пустой"
        << "windows-1251";
    QTest::newRow("text beyond Windows-1251 goes as UTF-8") << "Ли Вэй"
                                                            << "li@example.cn"
                                                            << "Спасибо! 谢谢"
                                                            << "utf-8";
    // Empty fields still send. The body is then only the fixed first line ending in a newline.
    QTest::newRow("everything empty") << ""
                                      << ""
                                      << ""
                                      << "windows-1251";
    QTest::newRow("quotes in a Latin name") << "Bob \"Fixit\" Jones"
                                            << "bob@example.com"
                                            << "Hi"
                                            << "windows-1251";
}

void FeedbackMailTest::sentMail()
{
    QFETCH(QString, name);
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(QString, charset);
    MailFixture f(property("tlsPort").toInt(), m_certificates.caFile());
    f.type(name, reply, text);
    QVERIFY(f.send());
    // Exactly one information message, the success text, and the window has closed.
    QCOMPARE(f.prompter.texts(ScriptedPrompter::Kind::Information), QStringList{kSent});
    QVERIFY(!f.form->isVisible());

    const QList<QJsonObject> mail = receivedMail(m_inbox.path());
    QCOMPARE(mail.size(), 1);
    const QJsonObject m = mail.first();
    // The server marks mail that came over TLS. A single tls=True line in auth-attempt.txt shows
    // the one login happened only after STARTTLS.
    QVERIFY(m.value(QStringLiteral("tls")).toBool());
    QFile logins(QDir(m_inbox.path()).filePath(QStringLiteral("auth-attempt.txt")));
    QVERIFY(logins.open(QIODevice::ReadOnly));
    QCOMPARE(logins.readAll(), QByteArray("tls=True\n"));
    QCOMPARE(m.value(QStringLiteral("login")).toString(), QStringLiteral("feedback"));
    QCOMPARE(m.value(QStringLiteral("mail_from")).toString(), QStringLiteral("support@example.ru"));
    QCOMPARE(m.value(QStringLiteral("rcpt_tos")).toVariant().toStringList(),
             QStringList{"support@example.ru"});
    QCOMPARE(m.value(QStringLiteral("from_address")).toString(),
             QStringLiteral("support@example.ru"));
    QCOMPARE(m.value(QStringLiteral("from_name")).toString(), name);
    QVERIFY(
        m.value(QStringLiteral("to")).toString().contains(QStringLiteral("support@example.ru")));
    QCOMPARE(m.value(QStringLiteral("subject")).toString(),
             QStringLiteral("Сообщение пользователя программы"));
    QCOMPARE(m.value(QStringLiteral("charset")).toString(), charset);
    QString body = m.value(QStringLiteral("body")).toString();
    // Normalises line ends so the expected text can use plain newlines.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The fixed first line with the reply address, then the message's lines.
    QCOMPARE(body, QStringLiteral("Marvento обратная связь  - ") + reply + u'\n' + text);

    // The texts stay for the next showing.
    f.form->show();
    QCOMPARE(f.form->findChild<QLineEdit*>(QStringLiteral("sEditName"))->text(), name);
    QCOMPARE(f.form->findChild<QPlainTextEdit*>(QStringLiteral("sMemo1"))->toPlainText(), text);
}

void FeedbackMailTest::notSent_data()
{
    // server names the property holding the port, and an empty name means a free port where
    // nothing listens. When trusted is false, no CA file is written.
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("server without TLS") << "plainPort" << true;
    QTest::newRow("login refused") << "refusingPort" << true;
    QTest::newRow("certificate not trusted") << "tlsPort" << false;
    QTest::newRow("nothing listening") << "" << true;
}

void FeedbackMailTest::notSent()
{
    QFETCH(QString, server);
    QFETCH(bool, trusted);
    const int port = server.isEmpty() ? ServerProcess::freePort()
                                      : property(server.toLatin1().constData()).toInt();
    MailFixture f(port, trusted ? m_certificates.caFile() : QString());
    f.type(QStringLiteral("Иван"), QStringLiteral("ivan@example.ru"), QStringLiteral("Текст"));
    QVERIFY(f.send());
    // Every failure here ends in the plain not-sent information box, never an error box, and the
    // window still closes.
    QCOMPARE(f.prompter.texts(ScriptedPrompter::Kind::Information), QStringList{kNotSent});
    QVERIFY(f.prompter.texts(ScriptedPrompter::Kind::Error).isEmpty());
    QVERIFY(!f.form->isVisible());
    QVERIFY(receivedMail(m_inbox.path()).isEmpty());
    QVERIFY(receivedMail(m_plainInbox.path()).isEmpty());
    // Without TLS the credentials never leave the program.
    if (server == QLatin1String("plainPort"))
        QVERIFY(
            !QFile::exists(QDir(m_plainInbox.path()).filePath(QStringLiteral("auth-attempt.txt"))));
    // The typed text also survives a failed sending.
    f.form->show();
    QCOMPARE(f.form->findChild<QPlainTextEdit*>(QStringLiteral("sMemo1"))->toPlainText(),
             QStringLiteral("Текст"));
}

void FeedbackMailTest::settingsAreReadForEachSending()
{
    MailFixture f(property("tlsPort").toInt(), m_certificates.caFile());
    QVERIFY(f.send());
    // Changes the sender address between two sends through the same open window; the second mail
    // must carry the new one.
    f.storeSettings(QStringLiteral("other@example.ru"), property("tlsPort").toInt());
    QVERIFY(f.send());
    const QList<QJsonObject> mail = receivedMail(m_inbox.path());
    QCOMPARE(mail.size(), 2);
    QCOMPARE(mail.at(0).value(QStringLiteral("mail_from")).toString(),
             QStringLiteral("support@example.ru"));
    QCOMPARE(mail.at(1).value(QStringLiteral("mail_from")).toString(),
             QStringLiteral("other@example.ru"));
}

void FeedbackMailTest::secondPressWhileSending_doesNothing()
{
    MailFixture f(property("tlsPort").toInt(), m_certificates.caFile());
    QSemaphore release;
    // Atomic because the counter is raised on the thread that runs the transport.
    std::atomic<int> calls = 0;
    // Replaces the real sending with a callback that counts calls and blocks on the semaphore. The
    // callback must run off the test's thread, or the click below would never return; while it
    // blocks, the window stays in its sending state.
    f.form->setTransport([&](const SmtpSettings&, const QByteArray&, const QByteArray&) {
        ++calls;
        release.acquire();
        return SmtpSender::Result{true, {}};
    });
    f.form->show();
    QSignalSpy finished(f.form.get(), &TFormOut::sendingFinished);
    QTest::mouseClick(f.sendButton(), Qt::LeftButton);
    // While the callback waits, a direct call of the click handler and a second mouse click must
    // both be ignored, so calls stays at 1.
    QVERIFY(f.form->isSending());
    f.form->sButton1Click();
    QTest::mouseClick(f.sendButton(), Qt::LeftButton);
    release.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(calls.load(), 1);
    QCOMPARE(f.prompter.texts(ScriptedPrompter::Kind::Information), QStringList{kSent});
}

void FeedbackMailTest::unreadableSettings_keepWindowOpen()
{
    MailFixture f(property("tlsPort").toInt(), m_certificates.caFile());
    // With the id table closed, the settings cannot be read. The error shows during the click
    // itself, so no signal is awaited, and the window stays open and idle.
    f.dm.id()->close();
    f.form->show();
    f.sendButton()->click();
    QCOMPARE(f.prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    QVERIFY(f.prompter.texts(ScriptedPrompter::Kind::Information).isEmpty());
    QVERIFY(f.form->isVisible());
    QVERIFY(!f.form->isSending());
}

void FeedbackMailTest::resultBoxes_arePlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("sent") << kSent;
    QTest::newRow("not sent") << kNotSent;
}

void FeedbackMailTest::resultBoxes_arePlain()
{
    // The results above go out as information; the program shows those as a plain box.
    QFETCH(QString, text);
    // The box makeBox returns is checked for no icon, only an OK button, and the given text.
    const auto box = MessageBoxPrompter::makeBox(MessageBoxPrompter::Box::Plain, nullptr, text);
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->text(), text);
}

QTEST_MAIN(FeedbackMailTest)
#include "tst_feedbackmail.moc"
