#include "postforms/postformshpiplaces.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "report/reportdocument.h"
#include "tests/report/listrowsource.h"
#include "tracking/shpi.h"

#include <QTest>

namespace {

QList<QVariantHash> recipients()
{
    return {{{"Kod", 1}, {"Name", "Андреев"}, {"Adres", "Москва"}, {"IndexPost", "101000"}},
            {{"Kod", 2}, {"Name", "Борисов"}, {"Adres", "Тула"}, {"IndexPost", "300000"}}};
}

QString lookup(int kod)
{
    return kod == 1 ? Shpi::make(QStringLiteral("10100101"), 7) : QString();
}

QList<const DrawOp*> shpiOps(const ReportDocument& document)
{
    QList<const DrawOp*> ops;
    for (const DocumentPage& page : document.pages) {
        for (const DrawOp& op : page.ops) {
            // A row without an identifier lays out an empty, transparent text: nothing shows.
            if (op.element == ShpiMarks::elementName() && !op.text().isEmpty())
                ops.append(&op);
        }
    }
    return ops;
}

} // namespace

class TestPostFormShpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The identifier lands inside column 3 of its own row; a row without one keeps the
    // column empty, and once the marks are removed the form is as it was.
    void register_identifierInColumn3()
    {
        TFormReestr reestr;
        ShpiMarks::install(PostFormShpiPlaces::registerPlace(reestr), &lookup);
        ListRowSource rows(recipients()), sender;
        const ReportDocument document = reestr.document(rows, sender, QDate(2026, 12, 15));
        const QList<const DrawOp*> ops = shpiOps(document);
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0]->text(), Shpi::make(QStringLiteral("10100101"), 7));
        const DrawOp* column = document.pages[0].find(QStringLiteral("QRShape2"));
        const DrawOp* number = document.pages[0].find(QStringLiteral("QRSysData2"));
        QVERIFY(column && number);
        QVERIFY(column->rect.contains(ops[0]->rect));
        QCOMPARE(ops[0]->rect.top(), number->rect.top()); // first row, not the second

        ShpiMarks::remove(reestr.QRReestr());
        ListRowSource again(recipients());
        QVERIFY(shpiOps(reestr.document(again, sender, QDate(2026, 12, 15))).isEmpty());
    }

    void notification_identifierOnItemNumberLine()
    {
        TFormZakaz zakaz;
        ShpiMarks::install(PostFormShpiPlaces::notificationPlace(zakaz), &lookup);
        ListRowSource rows(recipients()), sender;
        const ReportDocument document = zakaz.document(rows, sender, QDate(2026, 12, 15));
        QCOMPARE(document.pages.size(), 2);
        const QList<const DrawOp*> ops = shpiOps(document);
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0]->text(), Shpi::make(QStringLiteral("10100101"), 7));
        // Right of the "№ отправления" label and above the "Кому" line of the item part.
        const DrawOp* recipientName = document.pages[0].find(QStringLiteral("QRDBText6"));
        QVERIFY(recipientName);
        QVERIFY(ops[0]->rect.bottom() < recipientName->rect.top());
        QVERIFY(ops[0]->rect.left() > 14.95 + 27);
    }
};

QTEST_MAIN(TestPostFormShpi)
#include "tst_postformshpi.moc"
