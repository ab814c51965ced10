/*
 * Tests the envelope type dialog (TFormVibor) through PrintRunFixture: its look, the envelope
 * radio buttons, choices kept between showings, the .fr3 template list, the mark labels on
 * recipient panels, the sender panels, the stored logo path, the designer button and the preview
 * with an unreadable logo. Each test gets a new fixture with one sender, «Первый», added in init.
 * Modal showings are scripted by arming f->driver.onNextModal before exec(), so the callback runs
 * while the dialog is open. Results are read from f->choice, the dialog's Tag() and stored rows.
 */
#include "printrunfixture.h"

#include "controls/cursorpanelgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using Kind = ScriptedPrompter::Kind;

namespace {

void touch(const QString& fileName)
{
    // Leaves an empty file: only its name matters to the template list.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void clickCell(CursorPanelGrid* grid, int row, int cell)
{
    // Clicks the middle of a cell, in the viewport coordinates that cellRect returns.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, cell).center());
}

} // namespace

class TestEnvelopeTypeDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PrintRunFixture>();
        QVERIFY2(f->base.isValid(), qPrintable(f->base.error()));
        // Every test starts with this one sender; senderPanel_clickMakesItTheSender adds a second.
        f->base.addSender(QStringLiteral("Первый"), true);
    }
    void cleanup() { f.reset(); }

    void looksAsDrawn()
    {
        TFormVibor& d = f->dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Тип конверта"));
        // Fixed window and panel sizes, with eight recipient panels and two sender panels visible.
        QCOMPARE(d.size(), QSize(725, 568));
        QCOMPARE(d.recipientGrid()->panelSize(), QSize(684, 44));
        QCOMPARE(d.recipientGrid()->visiblePanels(), 8);
        QCOMPARE(d.senderGrid()->panelSize(), QSize(681, 27));
        QCOMPARE(d.senderGrid()->visiblePanels(), 2);
        const QString header = d.findChild<QLabel*>(QStringLiteral("sLabelHeader"))->text();
        // A single label laid out with runs of 4, 30 and 118 spaces.
        QCOMPARE(header, QString(4, ' ') + "КОНВЕРТ" + QString(30, ' ') + "ПОЛУЧАТЕЛЬ" +
                             QString(118, ' ') + "ДОПОЛНИТЕЛЬНО");
        QStringList hints;
        for (const char* name : {"sBitBtnLogo", "sBitBtnDesigner", "sBitBtnPrinter",
                                 "sBitBtnPreview", "sBitBtnPrint", "sBitBtnSender"})
            hints << d.findChild<QToolButton*>(QLatin1String(name))->toolTip();
        QCOMPARE(hints, (QStringList{"Загрузить логотип", "Поиск", "Настройки принтера",
                                     "Предпросмотр", "Печать", "Данные отправителя"}));
        // Before the first showing the list names the installed template.
        QCOMPARE(d.sComboBoxFR()->currentText(), QStringLiteral("С4_324х229mm.fr3"));
    }

    void radioButtons_setTheEnvelopeType_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("razmer");
        QTest::newRow("C6") << "sRadioButtonC6"
                            << "C6 (114x162mm) "
                            << "C6";
        QTest::newRow("DL") << "sRadioButtonDL"
                            << "DL (110x220mm)"
                            << "DL";
        QTest::newRow("C5") << "sRadioButtonC5"
                            << "C5 (162x229mm)"
                            << "C5";
        QTest::newRow("C4") << "sRadioButtonC4"
                            << "C4 (229x324mm)"
                            << "C4";
        QTest::newRow("FR") << "sRadioButtonFR"
                            << "Дизайнер"
                            << "FR";
    }
    void radioButtons_setTheEnvelopeType()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QString, razmer);
        // C5 starts checked. razmer is set to «?» first, so the compare proves the click wrote it.
        QVERIFY(f->dialog.findChild<QRadioButton*>(QStringLiteral("sRadioButtonC5"))->isChecked());
        f->choice.razmer = QStringLiteral("?");
        auto* radio = f->dialog.findChild<QRadioButton*>(button);
        // C6's label ends with a space.
        QCOMPARE(radio->text(), text);
        radio->click();
        QCOMPARE(f->choice.razmer, razmer);
    }

    // A second showing offers the first one's choices; the result flag starts at 0 again.
    void choicesPersist_resultFlagStartsAtZero()
    {
        // The first showing picks DL, ticks the recipient-hide and logo boxes, then prints.
        f->driver.onNextModal([](QDialog* d) {
            PrintRunFixture::click(d, "sRadioButtonDL");
            PrintRunFixture::click(d, "sCheckBoxKomu");
            PrintRunFixture::click(d, "sCheckBoxLogo");
            PrintRunFixture::click(d, "sBitBtnPrint");
        });
        f->dialog.exec();
        // Printing ends the showing with Tag 1.
        QCOMPARE(f->dialog.Tag(), 1);
        QCOMPARE(f->choice.razmer, QStringLiteral("DL"));
        QVERIFY(f->choice.komu);
        QVERIFY(!f->choice.otkogo); // the logo box changes neither hide option
        QVERIFY(f->choice.logoHidden);

        // Starts at -1 so that a callback that never ran fails the compare.
        int tagOnShow = -1;
        bool dlChecked = false, komuChecked = false, logoChecked = false;
        f->driver.onNextModal([&](QDialog* d) {
            // Read inside the second showing: 0 there, although the first showing ended with 1.
            tagOnShow = f->dialog.Tag();
            dlChecked = d->findChild<QRadioButton*>(QStringLiteral("sRadioButtonDL"))->isChecked();
            komuChecked = d->findChild<QCheckBox*>(QStringLiteral("sCheckBoxKomu"))->isChecked();
            logoChecked = d->findChild<QCheckBox*>(QStringLiteral("sCheckBoxLogo"))->isChecked();
            // Closing instead of printing leaves Tag at 0 and razmer at DL.
            d->close();
        });
        f->dialog.exec();
        QCOMPARE(tagOnShow, 0);
        QVERIFY(dlChecked && komuChecked && logoChecked);
        QCOMPARE(f->dialog.Tag(), 0);
        QCOMPARE(f->choice.razmer, QStringLiteral("DL"));
    }

    void templateList_rebuiltOnShow_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none") << QStringList();
        QTest::newRow("two") << QStringList{"Второй.fr3", "Первый.fr3"};
    }
    void templateList_rebuiltOnShow()
    {
        QFETCH(QStringList, files);
        for (const QString& name : files)
            touch(f->base.baseFolder() + '/' + name);
        // A non-template file that must not be listed.
        touch(f->base.baseFolder() + QStringLiteral("/заметки.txt"));
        f->driver.onNextModal([](QDialog* d) { d->close(); });
        f->dialog.exec();

        QComboBox* list = f->dialog.sComboBoxFR();
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            listed << list->itemText(i);
        // In the order the folder lists them; the first one is the shown text.
        const QStringList inFolderOrder =
            QDir(f->base.baseFolder())
                .entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Unsorted);
        QCOMPARE(listed, inFolderOrder);
        // The same names that were created, and nothing else.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
                 QSet<QString>(files.begin(), files.end()));
        // Empty text when no template exists.
        QCOMPARE(list->currentText(), files.isEmpty() ? QString() : inFolderOrder.first());
    }

    void markLabels_toggleTheCurrentRecipient()
    {
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetPrint"));
        f->addMarked(QStringLiteral("Борисов"), QStringLiteral("MetPrint"));
        CursorPanelGrid* grid = f->dialog.recipientGrid();
        f->dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->dialog));

        clickCell(grid, 1, 1); // "[  ] Заказное" of the second panel
        // Clicking the label sets the second of Борисов's four stored marks to True and moves the
        // cursor to him.
        QCOMPARE(f->storedMarks(QStringLiteral("Борисов")),
                 (QStringList{"False", "True", "False", "False"}));
        QCOMPARE(f->klient().text(QStringLiteral("Name")), QStringLiteral("Борисов"));
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("[x] Заказное"));

        // The notification label: empty -> "True" -> "False"; the envelope kind stays.
        clickCell(grid, 0, 3);
        // The first click on Андреев's fourth cell sets the fourth mark to True. The first mark,
        // set by addMarked, stays True.
        QCOMPARE(f->storedMarks(QStringLiteral("Андреев")),
                 (QStringList{"True", "False", "False", "True"}));
        // A second click sets it to False.
        clickCell(grid, 0, 3);
        QCOMPARE(f->storedMarks(QStringLiteral("Андреев")),
                 (QStringList{"True", "False", "False", "False"}));
        // Борисов's fourth mark is untouched.
        QCOMPARE(f->storedMarks(QStringLiteral("Борисов"))[3], QStringLiteral("False"));
        f->dialog.close();
    }

    void senderPanel_clickMakesItTheSender()
    {
        f->base.addSender(QStringLiteral("Второй"), false);
        Cursor& myData = *f->tdm().MyData();
        // The cursor starts on the first sender. Clicking the second panel moves it to «Второй».
        myData.first();
        f->dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->dialog));
        CursorPanelGrid* grid = f->dialog.senderGrid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->panelRect(1).center());
        QCOMPARE(myData.text(QStringLiteral("Name")), QStringLiteral("Второй"));
        f->dialog.close();
    }

    void loadLogo_storesThePath_cancelKeepsIt()
    {
        const QString logo = f->base.baseFolder() + QStringLiteral("/logo.bmp");
        QString answer = logo;
        // The stub returns whatever answer holds when loadLogo asks.
        f->dialog.setPictureChooser([&](QWidget*) { return answer; });
        f->dialog.loadLogo();
        const auto logofile = [&] {
            // The logofile value read back from the stored myData row.
            return f->stored(Schema::myData(), {"logofile"}).value(0)["logofile"].toString();
        };
        QCOMPARE(logofile(), logo); // only the path: the file need not exist yet
        // An empty answer works as cancel: the stored path stays.
        answer.clear();
        f->dialog.loadLogo();
        QCOMPARE(logofile(), logo);
    }

    void designer_opensListedTemplate_thenRelists()
    {
        touch(f->base.baseFolder() + QStringLiteral("/Старый.fr3"));
        // Runs during the designer call and adds a template, which the list must show afterwards.
        f->templates.whileDesigning = [&](const QString&) {
            touch(f->base.baseFolder() + QStringLiteral("/Новый.fr3"));
        };
        f->driver.onNextModal([](QDialog* d) {
            PrintRunFixture::click(d, "sBitBtnDesigner");
            PrintRunFixture::click(d, "sBitBtnPrint");
        });
        f->dialog.exec();
        // Only the one template that existed was opened in the designer.
        QCOMPARE(f->templates.designed,
                 QStringList{f->base.baseFolder() + QStringLiteral("/Старый.fr3")});
        QComboBox* list = f->dialog.sComboBoxFR();
        // Relisted after designing: old and new.
        QCOMPARE(list->count(), 2);
        QVERIFY(list->findText(QStringLiteral("Новый.fr3")) >= 0);
        // The later print click still ends the showing with Tag 1.
        QCOMPARE(f->dialog.Tag(), 1);
    }

    void preview_unreadableLogo_reportsAndShowsNothing()
    {
        Cursor& myData = *f->tdm().MyData();
        myData.edit();
        // A logo file name that does not exist in the base folder.
        myData.setValue(QStringLiteral("logofile"), QStringLiteral("нет-такого.bmp"));
        myData.post();
        bool previewed = false;
        // Armed for a modal over the dialog. If a preview opened, the callback would note it and
        // close it.
        f->driver.onNextModal([&](QDialog* d) { previewed = true, d->close(); }, &f->dialog);
        f->dialog.previewEnvelopes();
        QVERIFY(!previewed);
        // Exactly one error prompt.
        QCOMPARE(f->prompter.texts(Kind::Error).size(), 1);

        // With the logo hidden the blank picture is used and the preview opens.
        QImage(8, 8, QImage::Format_RGB32).save(f->base.baseFolder() + "/zero.bmp");
        // With zero.bmp written and the logo hidden, the bad sender logo no longer matters.
        f->choice.logoHidden = true;
        f->driver.onNextModal([&](QDialog* d) { previewed = true, d->close(); }, &f->dialog);
        f->dialog.previewEnvelopes();
        QVERIFY(previewed); // the preview window is gone by now, so it is noted here
        // No new error.
        QCOMPARE(f->prompter.texts(Kind::Error).size(), 1);
    }

private:
    // Rebuilt by init for each test and released by cleanup.
    std::unique_ptr<PrintRunFixture> f;
};

QTEST_MAIN(TestEnvelopeTypeDialog)
#include "tst_envelopetypedialog.moc"
