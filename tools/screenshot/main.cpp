// Draws the main window over a small sample address book and saves the picture, for the
// README: screenshot FILE.png. Runs offscreen; nothing of the office's data is read.
#include "app/applicationsetup.h"
#include "app/programwindows.h"
#include "app/tformvozaziz.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "platform/prompter.h"
#include "tools/tablemaker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A message box would wait for a click nobody gives: any message fails the picture.
class RefusingPrompter : public Prompter
{
public:
    // Every message prints its text and ends the process with code 1.
    void information(QWidget*, const QString& text) override { fail(text); }
    bool confirm(QWidget*, const QString& text) override
    {
        fail(text);
        // Never reached, because fail exits; it only satisfies the signature.
        return false;
    }
    void error(QWidget*, const QString& text) override { fail(text); }

private:
    // Exits instead of returning, so nothing can wait on an answer that never comes.
    static void fail(const QString& text)
    {
        QTextStream(stderr) << "The window asked: " << text << Qt::endl;
        std::exit(1);
    }
};

// Each field is a UTF-8 literal, converted with fromUtf8 when it is stored.
struct Sample
{
    const char* name;
    const char* index;
    const char* address;
    const char* group;
};

// Each group named here is one of the three categories inserted by fillSample before the clients.
const Sample kSamples[] = {
    {"ООО «Ромашка»", "123456", "г. Москва, ул. Ленина, д. 1, офис 12", "Клиенты"},
    {"Иванов Иван Иванович", "620000", "г. Екатеринбург, ул. Мира, д. 5, кв. 7", "Партнёры"},
    {"АО «Северная верфь»", "198096", "г. Санкт-Петербург, ул. Корабельная, д. 6", "Клиенты"},
    {"Петрова Анна Сергеевна", "420111", "г. Казань, ул. Баумана, д. 19", "Партнёры"},
    {"ИП Сидоров П. А.", "630099", "г. Новосибирск, Красный пр-т, д. 25", "Поставщики"},
    {"ООО «Тепловые сети»", "344002", "г. Ростов-на-Дону, ул. Садовая, д. 40", "Поставщики"},
};

bool fillSample(const QString& baseFolder, QString* error)
{
    // The tables go into a db folder under the base folder; the data module is then opened on the
    // base folder itself.
    if (!QDir(baseFolder).mkpath(QStringLiteral("db")) ||
        !TableMaker::createAll(QDir(baseFolder).filePath(QStringLiteral("db")), error))
        return false;
    QFile::copy(QStringLiteral(INFO_TXT), QDir(baseFolder).filePath(QStringLiteral("db/info.txt")));
    TDM dm;
    dm.DataModuleCreate(baseFolder);
    // The sender's own record is one posted row, inserted before the categories and clients.
    Cursor* sender = dm.MyData();
    sender->insert();
    sender->setValue(QStringLiteral("Name"), QStringLiteral("ООО «Отправитель»"));
    sender->setValue(QStringLiteral("IndexPost"), QStringLiteral("101000"));
    sender->setValue(QStringLiteral("Adres"), QStringLiteral("г. Москва, ул. Мясницкая, д. 1"));
    sender->post();
    // Categories are posted before the clients that name them in Kateg.
    for (const char* group : {"Клиенты", "Партнёры", "Поставщики"}) {
        dm.Kateg()->insert();
        dm.Kateg()->setValue(QStringLiteral("Name"), QString::fromUtf8(group));
        dm.Kateg()->post();
    }
    Cursor* klient = dm.Klient();
    for (const Sample& sample : kSamples) {
        klient->insert();
        klient->setValue(QStringLiteral("Name"), QString::fromUtf8(sample.name));
        klient->setValue(QStringLiteral("IndexPost"), QString::fromUtf8(sample.index));
        klient->setValue(QStringLiteral("Adres"), QString::fromUtf8(sample.address));
        klient->setValue(QStringLiteral("Kateg"), QString::fromUtf8(sample.group));
        klient->post();
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: screenshot FILE.png\n", stderr);
        return 2;
    }
    // Must be set before QApplication is built, because the platform plugin is chosen during
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicationSetup::useRussianLocale();
    QApplication app(argc, argv);
    ApplicationSetup::apply(app);
    // Resolved against the caller's folder now, because the current folder changes to the
    // temporary install further down.
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));

    // The temporary install is deleted when main returns, together with the sample tables.
    QTemporaryDir install;
    QString error;
    if (!install.isValid() || !fillSample(install.path(), &error)) {
        QTextStream(stderr) << "No sample tables: " << error << Qt::endl;
        return 1;
    }
    RefusingPrompter prompter;
    // Installed after the sample is filled and reset before prompter goes out of scope, so no
    // window keeps a dangling prompter.
    Prompter::setInstance(&prompter);
    QDir::setCurrent(install.path());

    // Stays 1 unless the picture was grabbed and saved.
    int code = 1;
    {
        // Scoped so that the windows are destroyed before the prompter is reset and the temporary
        // folder removed.
        ProgramWindows windows;
        // The information feed would reach out to the vendor's server.
        windows.FormVozaziz()->Timer1()->stop();
        windows.FormVozaziz()->show();
        // Once the first showing has filled the list and the panels.
        QTimer::singleShot(0, &app, [&] {
            const QPixmap picture = windows.FormVozaziz()->grab();
            if (!picture.isNull() && picture.save(output, "PNG"))
                code = 0;
            else
                QTextStream(stderr) << "Could not write " << output << Qt::endl;
            // Ends exec, after which the windows are destroyed and the exit code returned.
            QApplication::quit();
        });
        QApplication::exec();
    }
    Prompter::setInstance(nullptr);
    return code;
}
