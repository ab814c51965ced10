/*
 * Tests of how the program starts and ends on a file-based installation: each test gets a fresh
 * TestInstall, given a complete sender unless the test needs none, and builds its windows with the
 * current folder moved to the installation's base folder. A ScriptedPrompter stands in for message
 * boxes, so tests count and read the texts the program would have shown and set the answer to
 * questions. The file-local helpers measure how many pixels of a label or button caption spill
 * past the room its widget gives it, which the caption test uses on every window made at start.
 */
#include "app/applicationsetup.h"
#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/tformpoka.h"
#include "app/tformvozaziz.h"
#include "controls/uistyle.h"
#include "data/cursor.h"
#include "data/datafolderlock.h"
#include "data/tdm.h"
#include "tests/support/modaldriver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// A failed open is recorded as a test failure and returns from this helper only; the calling test
// carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// An empty mark adds no extra fields; otherwise the named mark field is set to the string "True".
void addRow(Cursor* c, const QString& name, const QString& mark = {})
{
    addTestRecipient(*c, name,
                     mark.isEmpty() ? QVariantMap() : QVariantMap{{mark, QStringLiteral("True")}});
}

// The caption as drawn: "&&" is one ampersand, a lone "&" marks the shortcut and is not drawn.
QString drawnCaption(const QString& text)
{
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&Да" yields "&Да" and "&Нет" yields "Нет"; an ampersand as the last character is kept,
        // since nothing follows it to skip to.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        drawn += text[i];
    }
    return drawn;
}

// How many pixels of a caption fall outside the room its widget gives it (0 when it shows
// whole), with the fonts the widget resolves to.
int cutPixels(const QWidget* widget)
{
    // The widget's own metrics, so that the font it resolves to, not the application default, is
    // measured.
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A label showing a pixmap or no text has no caption to cut.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return 0;
        // The label's margin is taken off each side of the contents rectangle.
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                    -label->margin(), -label->margin());
        // Rich text is laid out by a QTextDocument in the label's font with no document margin, so
        // that only the text itself is measured.
        if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            // With word wrap the width is fixed to the room and any overflow shows in height.
            if (label->wordWrap()) {
                document.setTextWidth(room.width());
                return std::max(0, int(std::ceil(document.size().height())) - room.height());
            }
            // Without wrap the text's ideal width is set against the room: 120 needed in 100 gives
            // 20.
            return std::max(0, int(std::ceil(document.idealWidth())) - room.width());
        }
        // Plain wrapped text is wrapped within the room, so only its height can overflow.
        if (label->wordWrap()) {
            const QRect needed = metrics.boundingRect(
                room, int(label->alignment()) | Qt::TextWordWrap, label->text());
            return std::max(0, needed.height() - room.height());
        }
        // The rectangle is made huge so that the measured width is never clipped by it.
        const QRect needed = metrics.boundingRect(QRect(0, 0, 100000, 100000),
                                                  int(label->alignment()), label->text());
        return std::max(0, needed.width() - room.width());
    }
    // Any widget that is neither a label nor a button counts as whole.
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || button->text().isEmpty())
        return 0;
    const QString caption = drawnCaption(button->text());
    int needed = metrics.horizontalAdvance(caption);
    // An icon adds its width plus four pixels of gap.
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    // The option is filled from the button so that the style's contents rectangle matches what it
    // draws.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle* style = button->style();
    // Button kinds not matched below keep the whole button width as their room.
    int room = button->width();
    if (qobject_cast<const QRadioButton*>(button))
        room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
    else if (qobject_cast<const QCheckBox*>(button))
        room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    else if (qobject_cast<const QPushButton*>(button))
        room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    else if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        // An icon-only tool button draws no caption.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        // With the text under the icon the icon takes no width from the caption.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            needed = metrics.horizontalAdvance(caption);
        // The tool button's frame is taken off both sides.
        room -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
    }
    return std::max(0, needed - room);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY(m_install->isValid());
        // The sender test is matched by its function name; renaming it would give it a sender and
        // stop the prompt it checks.
        if (QByteArray(QTest::currentTestFunction()) != "firstShow_withoutSender_asksForOne")
            QVERIFY(m_install->addCompleteSender());
        // ProgramWindows takes the current folder for its base folder, so it is moved there for
        // each test.
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_install->baseFolder());
    }
    void cleanup()
    {
        // The folder is restored before the installation is released.
        QDir::setCurrent(m_previous);
        m_install.reset();
    }

    void creation_setsInitialStateAndTexts()
    {
        const QString db = m_install->databaseFolder();
        // The file begins with a UTF-8 byte order mark and uses CRLF; the label is expected
        // without the mark and with a plain line break.
        writeFile(db + "/info.txt", "\xEF\xBB\xBFСлужба поддержки\r\nтел. 123");
        writeFile(db + "/poka.txt", "До свидания!");
        ProgramWindows windows;
        TFormVozaziz* main = windows.FormVozaziz();
        QCOMPARE(main->envelopeChoice.razmer, QStringLiteral("C5"));
        QVERIFY(!main->envelopeChoice.komu && !main->envelopeChoice.otkogo && main->info &&
                !main->metftp);
        QCOMPARE(main->baseFolder(), m_install->baseFolder());
        QCOMPARE(main->sLabelInfo()->text(), QStringLiteral("Служба поддержки\nтел. 123"));
        QCOMPARE(windows.FormPoka()->text(), QStringLiteral("До свидания!"));
        // The farewell box shows for two seconds.
        QCOMPARE(windows.FormPoka()->Timer1()->interval(), 2000);
        QVERIFY(windows.DM()->info()->isOpen());
    }

    // The footer label is 169 x 43 pixels: the installed text must show whole in it.
    void installedInfoText_fitsTheFooterLabel()
    {
        // INSTALLED_INFO_TXT and PLAY_BOLD_TTF are preprocessor macros naming files supplied when
        // the tests are built.
        QFile source(QStringLiteral(INSTALLED_INFO_TXT));
        QVERIFY(source.open(QIODevice::ReadOnly));
        writeFile(m_install->databaseFolder() + "/info.txt", source.readAll());
        // The font is added so that the label resolves to the Play family checked below; otherwise
        // another font would be measured.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(PLAY_BOLD_TTF)) >= 0);
        ProgramWindows windows;
        const QLabel* label = windows.FormVozaziz()->sLabelInfo();
        QVERIFY(!label->text().isEmpty());
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Play"));
        // A 1000-pixel height keeps the measured height unclipped.
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(0, 0, 169, 1000), Qt::AlignCenter | Qt::TextWordWrap, label->text());
        QVERIFY2(needed.height() <= 43, qPrintable(QString::number(needed.height())));
        // A word wider than 169 pixels would not wrap and so would escape the height check; each
        // line is checked for width as well.
        for (const QString& line : label->text().split(u'\n'))
            QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= 169, qPrintable(line));
    }

    void standardButtons_speakRussian()
    {
        // The setup is applied before the box is made, and the shortcut ampersands are removed
        // before comparing.
        ApplicationSetup::apply(*QCoreApplication::instance());
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(u'&'), QStringLiteral("Нет"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'),
                 QStringLiteral("Отмена"));
    }

    // Every window the program makes at start, shown as the user sees it: no label, button,
    // radio button or check box caption is cut at its widget's edge.
    void everyCaption_showsWhole()
    {
        ScriptedPrompter prompter;
        // Any question asked while the windows are made is answered no, so nothing waits on the
        // user.
        prompter.setDefaultAnswer(false);
        ProgramWindows windows;
        // Without Tahoma the measurements would be of another font.
        QCOMPARE(QFontInfo(UiStyle::tahoma(11)).family(), QStringLiteral("Tahoma"));
        QStringList cut;
        const QWidgetList windowsAtStart = QApplication::topLevelWidgets();
        for (QWidget* window : windowsAtStart) {
            // Menus and Qt's own internal windows are skipped.
            if (qobject_cast<QMenu*>(window) || window->objectName().startsWith(u"qt_"))
                continue;
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QWidgetList widgets = window->findChildren<QWidget*>();
            // The window itself is checked along with its children.
            widgets.prepend(window);
            for (const QWidget* widget : std::as_const(widgets)) {
                if (!widget->isVisible())
                    continue;
                // A nonzero count comes only from a label or a button, so one of the two casts is
                // non-null.
                if (const int pixels = cutPixels(widget)) {
                    const auto* label = qobject_cast<const QLabel*>(widget);
                    const auto* button = qobject_cast<const QAbstractButton*>(widget);
                    cut << QStringLiteral("%1/%2 «%3»: %4 px")
                               .arg(window->objectName(), widget->objectName(),
                                    label ? label->text() : button->text())
                               .arg(pixels);
                }
            }
            // Each window is hidden again before the next one is shown and measured.
            window->hide();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    void missingTexts_keepDefaults()
    {
        ProgramWindows windows;
        // With no poka.txt the built-in farewell text stays, leading line break included.
        QCOMPARE(windows.FormPoka()->text(), QStringLiteral("\nДосвидания! \nЖелаем удачи!"));
        QVERIFY(!windows.FormVozaziz()->sLabelInfo()->text().isEmpty());
    }

    void firstShow_listsGroupsSorted()
    {
        {
            // The data module is destroyed at the end of the block, before the windows open the
            // same tables.
            TDM dm;
            dm.DataModuleCreate(m_install->baseFolder());
            // Inserted out of order; the list is expected as Банки, Клиенты, Поставщики.
            for (const char* g : {"Поставщики", "Клиенты", "Банки"})
                addRow(dm.Kateg(), QString::fromUtf8(g));
        }
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QComboBox* box = windows.FormVozaziz()->sComboBoxGruppa();
        windows.FormVozaziz()->show();
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), QStringLiteral("Банки"));
        QCOMPARE(box->itemText(2), QStringLiteral("Поставщики"));
        QVERIFY(prompter.shown().isEmpty());
    }

    void start_currentRecipientIsTheFirstByName()
    {
        {
            TDM dm;
            dm.DataModuleCreate(m_install->baseFolder());
            // Inserted as Яковлев, Петров, Андреев; Андреев comes first by name and so is record
            // 0.
            for (const char* name : {"Яковлев", "Петров", "Андреев"})
                addRow(dm.Klient(), QString::fromUtf8(name));
        }
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QCOMPARE(windows.DM()->Klient()->recNo(), 0);
        QCOMPARE(windows.DM()->Klient()->text(QStringLiteral("Name")), QStringLiteral("Андреев"));
    }

    void firstShow_withoutSender_asksForOne()
    {
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QString caption;
        // The zero timer fires inside the event loop of the modal dialog that show() opens, and
        // closes it so show() returns; with no dialog the caption stays empty and the comparison
        // fails.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog) {
                caption = dialog->windowTitle();
                dialog->close();
            }
        });
        windows.FormVozaziz()->show();
        QCOMPARE(
            caption,
            QStringLiteral("Введите данные отправителя, они будут отображаться в поле «От кого»"));
    }

    // The first showing names the file that failed, once, instead of an error about a
    // table that merely stayed closed after it.
    void firstShow_namesTheFailedFileOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");   // text the one message must hold
        QTest::addColumn<bool>("groupsOpen"); // the group list is filled all the same
        // The damage is "nodb" to remove the data folder, "rm:" to delete the named file, or
        // "garble:" to overwrite it with 4096 bytes of 'x'.
        QTest::newRow("no db folder") << "nodb"
                                      << "не найдена" << false;
        QTest::newRow("Klient.DB missing") << "rm:Klient.DB"
                                           << "«Klient.DB» не найден" << false;
        QTest::newRow("Klient.DB damaged") << "garble:Klient.DB"
                                           << "«Klient.DB»" << false;
        QTest::newRow("MyData.DB damaged") << "garble:MyData.DB"
                                           << "«MyData.DB»" << true;
    }
    void firstShow_namesTheFailedFileOnce()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        QFETCH(bool, groupsOpen);
        // For "nodb" the section is empty and the target goes unused.
        const QString target = m_install->databaseFolder() + u'/' + damage.section(u':', 1);
        if (damage == u"nodb")
            QVERIFY(QDir(m_install->databaseFolder()).removeRecursively());
        else if (damage.startsWith(u"rm:"))
            QVERIFY(QFile::remove(target));
        else
            writeFile(target, QByteArray(4096, 'x'));
        ScriptedPrompter prompter;
        ProgramWindows windows;
        QVERIFY(prompter.shown().isEmpty()); // nothing is said before the window shows
        windows.FormVozaziz()->show();
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(named), qPrintable(errors.first()));
        QVERIFY(!errors.first().contains(QStringLiteral("Kateg")));
        QCOMPARE(prompter.shown().size(), 1);
        // Only a damaged Klient.DB or a missing folder leaves the group list closed.
        QCOMPARE(windows.DM()->Kateg()->isOpen(), groupsOpen);
        QVERIFY(windows.FormVozaziz()->isVisible());
    }

    // A second program on the same data folder is told so, in Russian, and does not start.
    void secondProgram_onSameFolder_isRefused()
    {
        ScriptedPrompter prompter;
        DataFolderLock first(m_install->databaseFolder());
        // The first lock is held, so the second on the same folder is refused with one message.
        QVERIFY(lockDataFolderOrRefuse(first, nullptr));
        DataFolderLock second(m_install->databaseFolder());
        QVERIFY(!lockDataFolderOrRefuse(second, nullptr));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(QStringLiteral("уже работает другая копия программы")));
        // A folder that cannot hold a lock is no reason to refuse.
        DataFolderLock nowhere(m_install->root() + QStringLiteral("/nowhere/db"));
        QVERIFY(lockDataFolderOrRefuse(nowhere, nullptr));
        // The count stays at one: the folder that cannot hold a lock gave no message.
        QCOMPARE(prompter.shown().size(), 1);
    }

    void close_clearsEveryMark_hidesWindow_farewellEnds()
    {
        ScriptedPrompter prompter;
        ProgramWindows windows;
        TDM* dm = windows.DM();
        // Each recipient gets a different mark, and the filter shows only Иванов, so the clearing
        // must reach rows the filter hides.
        addRow(dm->Klient(), QStringLiteral("Иванов"), QStringLiteral("MetPrint"));
        addRow(dm->Klient(), QStringLiteral("Петров"), QStringLiteral("MetZakaz"));
        addRow(dm->Klient(), QStringLiteral("Сидоров"), QStringLiteral("MetUvedomlenie"));
        dm->Klient()->setFilter(QStringLiteral("Name='Иванов'"));
        dm->Klient()->setFiltered(true);
        TFormVozaziz* main = windows.FormVozaziz();
        main->show();
        // The box is looked at while it shows; then its own timer ends it, sooner than in
        // the program so that the test does not sit through two seconds.
        TFormPoka* poka = windows.FormPoka();
        bool shownAlone = false;
        QPoint offCentre;
        Qt::Alignment alignment;
        ModalDriver driver;
        // The driver runs once the farewell box is modal, records its state there, and restarts
        // its timer at zero so it ends at once.
        driver.onNextModal([&](QDialog*) {
            shownAlone = poka->isVisible() && !main->isVisible() && poka->Timer1()->isActive() &&
                         poka->Timer1()->interval() == 2000;
            offCentre = poka->geometry().center() -
                        QGuiApplication::primaryScreen()->availableGeometry().center();
            alignment = poka->lineAlignment(1);
            poka->Timer1()->start(0);
        });
        QSignalSpy accepted(poka, &QDialog::accepted);
        // close() returns only after the modal farewell box has ended.
        QVERIFY(main->close());
        QVERIFY(shownAlone);
        QVERIFY2(offCentre.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(alignment, Qt::AlignHCenter);
        QCOMPARE(accepted.size(), 1); // ended by its timer, not closed by the driver
        QVERIFY(!windows.FormPoka()->isVisible());

        // A new data module reads the stored files, so the marks are checked as saved, MetOpis
        // included though it was never set.
        TDM fresh;
        fresh.DataModuleCreate(m_install->baseFolder());
        Cursor* k = fresh.Klient();
        QCOMPARE(k->recordCount(), 3);
        for (k->first(); !k->eof(); k->next()) {
            for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
                QCOMPARE(k->text(QLatin1String(mark)), QStringLiteral("False"));
        }
        QVERIFY(prompter.shown().isEmpty());
    }

    void close_withRecipientsClosed_reportsAndStillEnds()
    {
        QVERIFY(QFile::remove(m_install->databaseFolder() + "/Klient.DB"));
        ScriptedPrompter prompter;
        ProgramWindows windows;
        // A 10 ms timer ends the farewell box without a driver.
        windows.FormPoka()->Timer1()->setInterval(10);
        TFormVozaziz* main = windows.FormVozaziz();
        main->show();
        // The message from the first showing is dropped, so only the one from closing is counted.
        prompter.clear();
        QVERIFY(main->close());
        QVERIFY(!main->isVisible());
        QCOMPARE(prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    }

private:
    std::unique_ptr<TestInstall> m_install;
    QString m_previous;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
