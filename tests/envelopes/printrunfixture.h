#pragma once

#include "envelopefixture.h"

#include "controls/cursorpanelgrid.h"

#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopeoutput.h"
#include "envelopes/postformprinter.h"
#include "envelopes/printrun.h"
#include "envelopes/templateenvelopes.h"
#include "envelopes/tformvibor.h"
#include "printing/applicationprinter.h"
#include "recipients/printmarks.h"
#include "recipients/searchfilter.h"
#include "tests/support/modaldriver.h"
#include "tests/support/scriptedprompter.h"

#include <QAbstractButton>
#include <QTest>

#include <functional>
#include <memory>

// Names of the recipients in view of the shared list, in its order.
inline QStringList namesInView(Cursor& klient)
{
    QStringList names;
    for (int row = 0; row < klient.recordCount(); ++row)
        names << klient.valueAt(row, klient.fieldIndex(QStringLiteral("Name"))).toString();
    return names;
}

// Stands in for the designer templates: records what was asked and who was in view.
struct FakeTemplates : TemplateEnvelopes
{
    explicit FakeTemplates(Cursor& klient) : klient(klient) {}
    void design(QWidget*, const QString& path) override
    {
        designed << path;
        if (whileDesigning)
            whileDesigning(path);
    }
    void show(QWidget*, const QString& path) override
    {
        shown << path;
        shownNames = namesInView(klient);
    }
    Cursor& klient;
    QStringList designed;
    QStringList shown;
    QStringList shownNames;
    std::function<void(const QString&)> whileDesigning;
};

// Stands in for the postal forms: records each form with the recipients in view.
struct FakePostForms : PostFormPrinter
{
    explicit FakePostForms(Cursor& klient) : klient(klient) {}
    bool printRegister(QWidget*, QString* error) override { return record("103", error); }
    bool printNotifications(QWidget*, QString* error) override { return record("119", error); }
    bool printInventory(QWidget*, QString* error) override { return record("107", error); }
    bool record(const char* form, QString* error)
    {
        printed.append({QLatin1String(form), namesInView(klient)});
        if (failing == QLatin1String(form)) {
            *error = QStringLiteral("Принтер недоступен.");
            return false;
        }
        return true;
    }
    Cursor& klient;
    QString failing;
    QList<QPair<QString, QStringList>> printed;
};

// A base folder with tables (or a server's database), the envelope type dialog and the print
// run over them, as the program wires them; prints go to a PDF file, boxes to the scripted
// prompter.
struct PrintRunFixture
{
    explicit PrintRunFixture(std::optional<Database> server = std::nullopt)
        : base(std::move(server)), output(base.tdm(), printer, base.baseFolder()),
          dialog(base.tdm(), choice, output), templates(*base.tdm().Klient()),
          forms(*base.tdm().Klient())
    {
        pdf = base.baseFolder() + QStringLiteral("/envelopes.pdf");
        printer.setPdfOutput(pdf);
        output.setTemplates(&templates);
        PrintRun::Actions actions;
        actions.clearSearch = [this] { SearchFilter::clearExpression(base.tdm()); };
        actions.clearAllMarks = [this] { PrintMarks::clearAll(*base.tdm().Klient()); };
        run = std::make_unique<PrintRun>(base.tdm(), dialog, output, choice, actions, nullptr);
        run->setPostForms(&forms);
        run->setToday([] { return QDate(2026, 12, 15); });
    }

    TDM& tdm() { return base.tdm(); }
    Cursor& klient() { return *base.tdm().Klient(); }

    static void click(QWidget* dialog, const char* name)
    {
        auto* button = dialog->findChild<QAbstractButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        button->click();
    }
    // Runs "Печать" with the dialog driven by `step` (nullptr: no dialog expected).
    void runPrint(ModalDriver::Step step)
    {
        if (step)
            driver.onNextModal(std::move(step));
        run->sBitBtn5Click();
        driver.disarm();
    }
    // Rows as the table file holds them, read through a cursor of their own.
    QList<QVariantMap> stored(const TableDef& table, const QStringList& fields)
    {
        Cursor reader(table);
        reader.setStore(
            std::make_shared<SqliteTableStore>(base.databaseFolder(), table.fileName, table.name));
        reader.open();
        QList<QVariantMap> rows;
        for (reader.first(); !reader.eof(); reader.next()) {
            QVariantMap row;
            for (const QString& field : fields)
                row.insert(field, reader.value(field));
            rows << row;
        }
        return rows;
    }
    // A recipient's four marks as stored: MetPrint, MetZakaz, MetOpis, MetUvedomlenie.
    QStringList storedMarks(const QString& name)
    {
        const QStringList fields{"Name", "MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"};
        for (const QVariantMap& row : stored(Schema::klient(), fields)) {
            if (row["Name"].toString() == name)
                return {row["MetPrint"].toString(), row["MetZakaz"].toString(),
                        row["MetOpis"].toString(), row["MetUvedomlenie"].toString()};
        }
        return {};
    }
    void addMarked(const QString& name, const QString& mark, bool notification = false)
    {
        QVariantMap fields{{"IndexPost", QStringLiteral("101000")},
                           {"Adres", QString(QStringLiteral("Москва, ") + name)}};
        if (!mark.isEmpty())
            fields.insert(mark, QStringLiteral("True"));
        if (notification)
            fields.insert(QStringLiteral("MetUvedomlenie"), QStringLiteral("True"));
        addTestRecipient(klient(), name, fields);
    }

    EnvelopeFixture base;
    ApplicationPrinter printer;
    EnvelopeChoice choice;
    EnvelopeOutput output;
    TFormVibor dialog;
    FakeTemplates templates;
    FakePostForms forms;
    std::unique_ptr<PrintRun> run;
    ScriptedPrompter prompter;
    ModalDriver driver;
    QString pdf;
};
