/*
 * Drives the main window's post-form commands through MainWindowFixture: N112 for the register, N1
 * for the notification and N2 for the inventory. ScriptedPrompter records every message and
 * returns queued answers, and the window's printer writes to a PDF file. The tests check which
 * prompts appear and in what order, how the Klient cursor's filter and the search field are left,
 * and which recipients reach the PDF. A handler is expected to leave the list filtered on its mark
 * after printing, after a "no" and after a printer error, and to clear the filter when nobody is
 * marked.
 */
#include "app/commandmap.h"
#include "app/mainmenus.h"
#include "postforms/postformcommands.h"
#include "printing/applicationprinter.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/pdfwords.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

using Kind = ScriptedPrompter::Kind;

// Three recipients: Антонов and Борисов carry the form's mark, Власов does not.
void addRecipients(MainWindowFixture& fixture, const QString& mark)
{
    // The third add passes no mark, so Власов is marked for nothing.
    fixture.add(
        {QStringLiteral("Антонов"), QStringLiteral("101000"), QStringLiteral("Москва"), {}, {}},
        mark);
    fixture.add(
        {QStringLiteral("Борисов"), QStringLiteral("300000"), QStringLiteral("Тула"), {}, {}},
        mark);
    fixture.add(
        {QStringLiteral("Власов"), QStringLiteral("630000"), QStringLiteral("Омск"), {}, {}});
}

// Types text as key presses carrying the characters (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget* widget, const QString& text)
{
    // Each character gets its own press and release carrying the character as text, so the widget
    // receives the input one character at a time, as with typing.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

} // namespace

class TestPostFormCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuEntriesAreEnabled_andRunTheCommands();
    void printsMarked_filterStaysAfterPrinting_data();
    void printsMarked_filterStaysAfterPrinting();
    void answerNo_printsNothing_filterStays();
    void nobodyMarked_saysSo_andShowsTheWholeList_data();
    void nobodyMarked_saysSo_andShowsTheWholeList();
    void printerFailureIsShown();
};

void TestPostFormCommands::menuEntriesAreEnabled_andRunTheCommands()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    const QMenu* menu = fixture.window()->menus().PopupMenuOtchet;
    // Each of the three commands must exist, be enabled, and appear in the report popup menu.
    for (const char* name : {"N112", "N1", "N2"}) {
        QAction* action = fixture.window()->commandMap()->action(QString::fromLatin1(name));
        QVERIFY2(action && action->isEnabled(), name);
        QVERIFY(menu->actions().contains(action));
    }
    // The menu entry runs the command: nobody is marked, so it says so.
    fixture.window()->commandMap()->action(QStringLiteral("N2"))->trigger();
    QCOMPARE(fixture.prompter().texts(Kind::Information),
             QStringList{QStringLiteral("Для формы описи не выбрано ни одного получателя")});
    // The report windows exist from the start, never shown.
    QVERIFY(fixture.windows().FormReestr() && fixture.windows().FormZakaz() &&
            fixture.windows().FormOpis());
}

void TestPostFormCommands::printsMarked_filterStaysAfterPrinting_data()
{
    // handler is the command run, and mark is the field it filters on. loadPaper is the exact
    // paper message expected after confirming. keepsSearch tells whether the typed search survives
    // printing, and pages is the expected PDF page count.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("loadPaper");
    QTest::addColumn<bool>("keepsSearch");
    QTest::addColumn<int>("pages"); // with Антонов found by the search, or everyone marked
    QTest::newRow("register clears the search")
        << QStringLiteral("N112Click") << QStringLiteral("MetZakaz")
        << QStringLiteral("Загрузите в лоток листы А4!") << false << 1;
    QTest::newRow("notification keeps it")
        << QStringLiteral("N1Click") << QStringLiteral("MetUvedomlenie")
        << QStringLiteral("Загрузите в лоток листы А4!!") << true << 1;
    QTest::newRow("inventory keeps it")
        << QStringLiteral("N2Click") << QStringLiteral("MetOpis")
        << QStringLiteral("Загрузите в лоток листы А4!") << true << 1;
}

void TestPostFormCommands::printsMarked_filterStaysAfterPrinting()
{
    QFETCH(QString, handler);
    QFETCH(QString, mark);
    QFETCH(QString, loadPaper);
    QFETCH(bool, keepsSearch);
    QFETCH(int, pages);
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    addRecipients(fixture, mark);
    const QString pdf = QDir::current().filePath(QStringLiteral("forms.pdf"));
    fixture.windows().printer()->setPdfOutput(pdf);

    // Search on, "Ант" typed: the list shows Антонов only.
    TFormVozaziz* window = fixture.window();
    window->sBitBtn10Click();
    typeText(window->sEditKomu(), QStringLiteral("Ант"));
    QCOMPARE(fixture.column(), QStringList{QStringLiteral("Антонов")});

    // One "yes" is queued for the confirmation. The paper message that follows is information only
    // and takes no answer.
    fixture.prompter().queueAnswers({true});
    QVERIFY(window->commandMap()->run(handler));
    const QList<ScriptedPrompter::Shown> shown = fixture.prompter().shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].kind, Kind::Confirm);
    QCOMPARE(shown[0].text, QStringLiteral("Печатать почтовые формы ?"));
    QCOMPARE(shown[1].kind, Kind::Information);
    QCOMPARE(shown[1].text, loadPaper);

    // The list stays narrowed to the marked recipients (and the search, where it is kept).
    QCOMPARE(fixture.klient()->filter(), mark + QStringLiteral("='True'"));
    QVERIFY(fixture.klient()->filtered());
    // The register empties the search field, so its list widens back to both marked recipients.
    // The other two forms keep "Ант", and Антонов stays alone.
    QCOMPARE(window->sEditKomu()->text(), keepsSearch ? QStringLiteral("Ант") : QString());
    const QStringList expected =
        keepsSearch ? QStringList{QStringLiteral("Антонов")}
                    : QStringList{QStringLiteral("Антонов"), QStringLiteral("Борисов")};
    QCOMPARE(fixture.column(), expected);
    // The cursor must be left on a record, not past the end of the narrowed list.
    QVERIFY(!fixture.klient()->eof());

    QVERIFY(QFile::exists(pdf));
    QList<QSizeF> sizes;
    const QList<PdfWord> words = pdfWords(pdf, &sizes);
    if (sizes.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(int(sizes.size()), pages);
    // A recipient may land on either of the first two pages, so both are searched.
    for (const QString& name : expected)
        QVERIFY2(!wordsOnPage(words, name, 0).isEmpty() || !wordsOnPage(words, name, 1).isEmpty(),
                 qPrintable(name));
    QVERIFY(wordsOnPage(words, QStringLiteral("Власов"), 0).isEmpty());
    if (keepsSearch)
        QVERIFY(wordsOnPage(words, QStringLiteral("Борисов"), 0).isEmpty());

    // Typing narrows further but keeps the mark's filter.
    typeText(window->sEditKomu(), QStringLiteral("zzz"));
    QCOMPARE(fixture.klient()->filter(), mark + QStringLiteral("='True'"));
    // The marks themselves are untouched.
    QCOMPARE(fixture.storedMarks(QStringLiteral("Антонов")).count(QStringLiteral("True")), 1);
}

void TestPostFormCommands::answerNo_printsNothing_filterStays()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    addRecipients(fixture, QStringLiteral("MetUvedomlenie"));
    const QString pdf = QDir::current().filePath(QStringLiteral("no.pdf"));
    fixture.windows().printer()->setPdfOutput(pdf);
    // A queued "no" answers the confirmation.
    fixture.prompter().queueAnswers({false});
    QVERIFY(fixture.window()->commandMap()->run(QStringLiteral("N1Click")));
    QCOMPARE(fixture.prompter().texts(Kind::Confirm),
             QStringList{QStringLiteral("Печатать почтовые формы ?")});
    QVERIFY(fixture.prompter().texts(Kind::Information).isEmpty());
    // Declining writes no PDF, yet the mark filter is still applied and both marked recipients are
    // shown.
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(fixture.klient()->filter(), QStringLiteral("MetUvedomlenie='True'"));
    QCOMPARE(fixture.column(), (QStringList{QStringLiteral("Антонов"), QStringLiteral("Борисов")}));
}

void TestPostFormCommands::nobodyMarked_saysSo_andShowsTheWholeList_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    QTest::newRow("register") << QStringLiteral("N112Click")
                              << QStringLiteral(
                                     "Для формы реестра не выбрано ни одного получателя!");
    QTest::newRow("notification") << QStringLiteral("N1Click")
                                  << QStringLiteral(
                                         "Для бланка уведомления не выбрано ни одного получателя!");
    QTest::newRow("inventory") << QStringLiteral("N2Click")
                               << QStringLiteral("Для формы описи не выбрано ни одного получателя");
}

void TestPostFormCommands::nobodyMarked_saysSo_andShowsTheWholeList()
{
    QFETCH(QString, handler);
    QFETCH(QString, message);
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    // Marked for everything but this form.
    fixture.add(
        {QStringLiteral("Антонов"), QStringLiteral("101000"), QStringLiteral("Москва"), {}, {}},
        handler == QLatin1String("N112Click") ? QStringLiteral("MetOpis")
                                              : QStringLiteral("MetZakaz"));
    fixture.add(
        {QStringLiteral("Борисов"), QStringLiteral("300000"), QStringLiteral("Тула"), {}, {}});
    QVERIFY(fixture.window()->commandMap()->run(handler));
    QCOMPARE(fixture.prompter().texts(Kind::Information), QStringList{message});
    QVERIFY(fixture.prompter().texts(Kind::Confirm).isEmpty());
    // With nobody marked, the filter is cleared and switched off, and the whole list is shown
    // again.
    QCOMPARE(fixture.klient()->filter(), QString());
    QVERIFY(!fixture.klient()->filtered());
    QCOMPARE(fixture.column(), (QStringList{QStringLiteral("Антонов"), QStringLiteral("Борисов")}));
}

void TestPostFormCommands::printerFailureIsShown()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.isValid());
    addRecipients(fixture, QStringLiteral("MetOpis"));
    // A PDF "printer" whose file cannot be created.
    fixture.windows().printer()->setPdfOutput(
        QDir::current().filePath(QStringLiteral("missing/folder/out.pdf")));
    fixture.prompter().queueAnswers({true});
    fixture.window()->commandMap()->run(QStringLiteral("N2Click"));
    // Exactly one error message is shown, and the mark filter stays in place.
    QCOMPARE(fixture.prompter().texts(Kind::Error).size(), 1);
    QCOMPARE(fixture.klient()->filter(), QStringLiteral("MetOpis='True'"));
}

QTEST_MAIN(TestPostFormCommands)
#include "tst_postformcommands.moc"
