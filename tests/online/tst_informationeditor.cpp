/*
 * Tests for the about box, the password dialog and the information editor, each test building its
 * own EditorFixture over a fresh install. Widgets are driven as a user would drive them: keys are
 * typed one at a time, buttons are clicked, and modal dialogs are answered through ModalDriver
 * callbacks. Results are checked on the widgets and also on the settings row read back from its
 * SQLite file, so only posted data counts. The scripted prompter records any message box, which
 * lets tests assert that a flow stayed silent or raised exactly one error.
 */
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "online/editorpassword.h"
#include "online/picturebox.h"
#include "online/tformabout.h"
#include "online/tforminfo.h"
#include "online/tformkol.h"
#include "online/tformout.h"
#include "tests/support/modaldriver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The settings row, the about box, the password dialog and the editor over a fresh install.
struct EditorFixture
{
    EditorFixture()
    {
        // Opens the data module over the install's base folder before any test reads or writes the
        // settings row.
        dm.DataModuleCreate(install.baseFolder());
        // Wires the about box to the password dialog and the editor; the double-click test below
        // relies on this chain: logo, then password, then editor.
        about.setPasswordDialog(&kol);
        about.setInformationEditor(&editor);
    }

    Cursor* id() const { return dm.id(); }

    // Writes the value verbatim into the "id" field and posts it; callers pass either a hash or,
    // for older rows, the clear text itself.
    void setStoredPassword(const QString& value)
    {
        id()->setValue(QStringLiteral("id"), value);
        id()->post();
    }

    // The settings row as stored in its file, read through a cursor of its own.
    QVariant stored(const QString& field) const
    {
        // A second cursor over id.DB sees only what was posted, not the unposted buffer of
        // dm.id().
        Cursor reader(Schema::id());
        reader.setStore(std::make_shared<SqliteTableStore>(
            install.databaseFolder(), QStringLiteral("id.DB"), QStringLiteral("id")));
        reader.open();
        return reader.value(field);
    }

    // Types text key by key, as a user would.
    static void type(QWidget* widget, const QString& text)
    {
        // Each character goes out as its own key click with Key_unknown plus the text, so the
        // widget's normal key handling runs, including masking and the switch of the cursor into
        // Edit state.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    // Looks the child up by objectName and returns null if none matches; callers dereference the
    // result directly.
    template <typename T> T* child(QWidget* parent, const char* name) const
    {
        return parent->findChild<T*>(QLatin1String(name));
    }

    TestInstall install;
    // Records every message the code under test would show; tests read shown() or texts() to check
    // for silence or for errors.
    ScriptedPrompter prompter;
    // Must stay declared before the forms below, since members are built in declaration order and
    // each form takes dm.id().
    TDM dm;
    TFormKol kol{dm.id()};
    TFormInfo editor{dm.id(), dm.info()};
    TFormAbout about{dm.id()};
    // Answers the next modal dialog through a callback and remembers which dialog it saw.
    ModalDriver driver;
};

} // namespace

// The about box, the password dialog and the information editor.
class InformationEditorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void secretsAreMasked();
    void mailTabKeyboardOrder();
    void password_data();
    void password();
    void shiftEnter_doesNothing();
    void passwordDialog_resetsOnEachShowing();
    void newPassword_isStoredAsHash_andRequiredNextTime();
    void closeBox_storesNothing();
    void loadLogo_storesAtOnce_andAboutBoxShowsIt();
    void loadLogo_refusesNonPicture();
    void logoDoubleClick_opensEditorOnlyWithPassword();
};

// Each row gives a dialog key, a control's objectName (empty means the window itself) and the
// expected geometry.
void InformationEditorTest::layout_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    // One control per row, kept as a table.
    // clang-format off
    QTest::newRow("about box") << "about" << "" << QRect(0, 0, 315, 463);
    QTest::newRow("about logo") << "about" << "DBImage1" << QRect(24, 7, 265, 121);
    QTest::newRow("about firm") << "about" << "sDBMemo1" << QRect(24, 131, 265, 139);
    QTest::newRow("about program") << "about" << "sDBMemo2" << QRect(24, 273, 265, 139);
    QTest::newRow("about close") << "about" << "sBitBtn1" << QRect(139, 415, 40, 40);
    QTest::newRow("password dialog") << "kol" << "" << QRect(0, 0, 189, 104);
    QTest::newRow("password box") << "kol" << "sEdit1" << QRect(16, 36, 156, 21);
    QTest::newRow("password yes") << "kol" << "sButtonOk" << QRect(16, 71, 75, 25);
    QTest::newRow("password no") << "kol" << "sButton2" << QRect(97, 71, 75, 25);
    QTest::newRow("editor") << "editor" << "" << QRect(0, 0, 624, 364);
    QTest::newRow("editor logo") << "editor" << "sDBImage1" << QRect(24, 35, 265, 121);
    QTest::newRow("editor load logo") << "editor" << "sBitBtn2" << QRect(144, 4, 145, 25);
    QTest::newRow("editor program") << "editor" << "sDBMemo1" << QRect(320, 35, 265, 121);
    QTest::newRow("editor firm") << "editor" << "sDBMemo2" << QRect(24, 178, 561, 102);
    QTest::newRow("editor password") << "editor" << "sDBEdit1" << QRect(320, 301, 153, 21);
    QTest::newRow("editor FTP group") << "editor" << "sGroupBox2" << QRect(319, 168, 2, 4);
    QTest::newRow("editor close 1") << "editor" << "sBitBtn1" << QRect(545, 293, 40, 40);
    QTest::newRow("editor SMTP group") << "editor" << "sGroupBox1" << QRect(150, 90, 291, 133);
    // Geometries are relative to each control's parent widget, so these mail fields are measured
    // inside their own parent, not the dialog.
    QTest::newRow("editor mail") << "editor" << "sDBEditEmail" << QRect(77, 21, 200, 21);
    QTest::newRow("editor server") << "editor" << "sDBEditServer" << QRect(77, 48, 200, 21);
    QTest::newRow("editor login") << "editor" << "sDBEditLogin" << QRect(77, 75, 116, 21);
    QTest::newRow("editor smtp password") << "editor" << "sDBEditPass" << QRect(77, 102, 116, 21);
    QTest::newRow("editor port") << "editor" << "sDBEditPort" << QRect(209, 102, 68, 21);
    QTest::newRow("editor close 2") << "editor" << "sBitBtn3" << QRect(569, 289, 40, 40);
    QTest::newRow("feedback") << "out" << "" << QRect(0, 0, 533, 256);
    QTest::newRow("feedback name") << "out" << "sEditName" << QRect(132, 27, 273, 21);
    QTest::newRow("feedback reply") << "out" << "sEditMail" << QRect(132, 54, 273, 21);
    QTest::newRow("feedback text") << "out" << "sMemo1" << QRect(32, 106, 425, 113);
    QTest::newRow("feedback send") << "out" << "sButton1" << QRect(470, 179, 40, 40);
    // clang-format on
}

void InformationEditorTest::layout()
{
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    EditorFixture f;
    // The feedback form is not in the fixture, so each row builds one; any dialog key other than
    // the three named ones selects it.
    TFormOut out(f.id(), f.install.baseFolder());
    QDialog* window = dialog == QLatin1String("about")    ? static_cast<QDialog*>(&f.about)
                      : dialog == QLatin1String("kol")    ? static_cast<QDialog*>(&f.kol)
                      : dialog == QLatin1String("editor") ? static_cast<QDialog*>(&f.editor)
                                                          : static_cast<QDialog*>(&out);
    // For a whole window only the size is compared, because its position on screen is not fixed.
    if (control.isEmpty()) {
        QCOMPARE(window->size(), geometry.size());
        return;
    }
    auto* widget = window->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
}

void InformationEditorTest::secretsAreMasked()
{
    EditorFixture f;
    // All three secret boxes in the editor must mask their input.
    for (const char* name : {"sDBEdit1", "sDBEditPass", "sDBEditFtpPassword"})
        QCOMPARE(f.child<QLineEdit>(&f.editor, name)->echoMode(), QLineEdit::Password);
    QCOMPARE(f.kol.sEdit1()->echoMode(), QLineEdit::Password);
    // One "*" per character, whatever the platform's own mask.
    f.kol.show();
    EditorFixture::type(f.kol.sEdit1(), QStringLiteral("abc"));
    QCOMPARE(f.kol.sEdit1()->displayText(), QStringLiteral("***"));
    f.kol.hide();
    auto* smtp = f.child<QLineEdit>(&f.editor, "sDBEditPass");
    smtp->setText(QStringLiteral("пароль"));
    // Six Cyrillic letters are six QChars, so the display shows six asterisks.
    QCOMPARE(smtp->displayText(), QStringLiteral("******"));
    // The stored hash never appears in the box, not even masked.
    f.setStoredPassword(EditorPassword::hash(QStringLiteral("пароль")));
    f.editor.show();
    // With a hash stored, the editor shows a non-empty placeholder that is not the hash, and masks
    // it with one asterisk per character.
    const QString shown = f.child<QLineEdit>(&f.editor, "sDBEdit1")->text();
    QVERIFY(!shown.isEmpty());
    QVERIFY(!shown.contains(QStringLiteral("pbkdf2")));
    QCOMPARE(f.child<QLineEdit>(&f.editor, "sDBEdit1")->displayText(), QString(shown.size(), u'*'));
    // The editor opens on its first tab.
    QCOMPARE(f.editor.sPageControl1()->currentIndex(), 0);
    QCOMPARE(f.editor.sPageControl1()->tabText(0), QStringLiteral("О программе"));
    QCOMPARE(f.editor.sPageControl1()->tabText(1),
             QStringLiteral("Настройки почты для обратной связи"));
}

void InformationEditorTest::mailTabKeyboardOrder()
{
    EditorFixture f;
    QWidget* widget = f.child<QWidget>(&f.editor, "sDBEditEmail");
    QStringList order;
    // Follows the focus chain five steps from the mail box. The expected order puts the SMTP
    // password (y=102) before the login (y=75), so the check is on the set tab order, not on the
    // on-screen order.
    for (int i = 0; i < 5; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, (QStringList{"sDBEditEmail", "sDBEditServer", "sDBEditPass", "sDBEditLogin",
                                 "sDBEditPort"}));
}

void InformationEditorTest::password_data()
{
    // Tag 1 means accepted and 0 means refused; a "legacy:" prefix is stripped and the rest is
    // stored unhashed.
    QTest::addColumn<QString>("stored"); // as typed into the editor; "legacy:" = kept in the clear
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("tag");
    // With no password stored, an empty entry or one of only blanks is accepted, because the typed
    // text is trimmed; any other text is refused.
    QTest::newRow("no password, nothing typed") << ""
                                                << "" << 1;
    QTest::newRow("no password, blanks typed") << ""
                                               << "   " << 1;
    QTest::newRow("no password, text typed") << ""
                                             << "x" << 0;
    QTest::newRow("exact") << "Ключ-7"
                           << "Ключ-7" << 1;
    QTest::newRow("blanks around") << "Ключ-7"
                                   << "  Ключ-7 " << 1;
    // Matching is case-sensitive and whole: "ключ-7" and the prefix "Ключ" are both refused.
    QTest::newRow("other letter case") << "Ключ-7"
                                       << "ключ-7" << 0;
    QTest::newRow("part of it") << "Ключ-7"
                                << "Ключ" << 0;
    QTest::newRow("older row in the clear") << "legacy:abc"
                                            << "abc" << 1;
    QTest::newRow("older row, wrong") << "legacy:abc"
                                      << "abd" << 0;
}

void InformationEditorTest::password()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, tag);
    EditorFixture f;
    // "legacy:" is 7 characters, so mid(7) turns "legacy:abc" into "abc".
    if (stored.startsWith(QLatin1String("legacy:")))
        f.setStoredPassword(stored.mid(7));
    else
        f.setStoredPassword(EditorPassword::hash(stored));
    f.kol.show();
    EditorFixture::type(f.kol.sEdit1(), typed);
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return);
    QCOMPARE(f.kol.Tag(), tag);
    // A wrong password keeps the dialog open with the text as typed, and says nothing.
    QCOMPARE(f.kol.isVisible(), tag == 0);
    if (tag == 0)
        QCOMPARE(f.kol.sEdit1()->text(), typed);
    QVERIFY(f.prompter.shown().isEmpty());

    // A password kept in the clear is replaced by its hash once it has been typed right;
    // a wrong try leaves the row as it was.
    const QString now = f.stored(QStringLiteral("id")).toString();
    // The rewrite check applies only to rows that were stored in the clear.
    if (!stored.startsWith(QLatin1String("legacy:")))
        return;
    if (tag == 1) {
        QVERIFY2(EditorPassword::isHash(now), qPrintable(now));
        // The new hash must match the trimmed entry, since blanks around the password are ignored.
        QVERIFY(EditorPassword::matches(now, typed.trimmed()));
        // The cursor being back in Browse shows that the rewritten row was posted, not left in an
        // edit.
        QCOMPARE(f.id()->state(), Cursor::State::Browse);
    } else {
        QCOMPARE(now, stored.mid(7));
    }
}

void InformationEditorTest::shiftEnter_doesNothing()
{
    EditorFixture f;
    f.setStoredPassword(EditorPassword::hash(QStringLiteral("abc")));
    f.kol.show();
    EditorFixture::type(f.kol.sEdit1(), QStringLiteral("abc"));
    // Shift+Return and Ctrl+Enter must neither accept nor close the dialog.
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Enter, Qt::ControlModifier);
    QVERIFY(f.kol.isVisible());
    QCOMPARE(f.kol.Tag(), 0);
    // The keypad Enter key without other modifiers counts as Return and accepts.
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(f.kol.Tag(), 1);
    QVERIFY(!f.kol.isVisible());
}

void InformationEditorTest::passwordDialog_resetsOnEachShowing()
{
    EditorFixture f;
    f.kol.show();
    // No password is stored, so an empty entry is accepted.
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return); // no password set: right
    QCOMPARE(f.kol.Tag(), 1);
    f.kol.show();
    EditorFixture::type(f.kol.sEdit1(), QStringLiteral("abc"));
    // "Нет" closes the dialog with Tag 0 even though text was typed.
    f.kol.findChild<QAbstractButton*>(QStringLiteral("sButton2"))->click();
    QCOMPARE(f.kol.Tag(), 0);
    QVERIFY(!f.kol.isVisible());
    f.kol.show();
    // The third showing starts with an empty box, so no text is left over from the previous try.
    QCOMPARE(f.kol.sEdit1()->text(), QString());
    QCOMPARE(f.kol.Tag(), 0);
}

void InformationEditorTest::newPassword_isStoredAsHash_andRequiredNextTime()
{
    EditorFixture f;
    f.editor.show();
    QLineEdit* box = f.child<QLineEdit>(&f.editor, "sDBEdit1");
    EditorFixture::type(box, QStringLiteral("Новый пароль"));
    // Typing into the bound box alone puts the settings cursor into Edit.
    QCOMPARE(f.id()->state(), Cursor::State::Edit);
    // Closing with sBitBtn1 posts the edit, and the password is stored as a "pbkdf2-sha256$" hash
    // instead of the typed text.
    f.child<QAbstractButton>(&f.editor, "sBitBtn1")->click();
    QVERIFY(!f.editor.isVisible());
    const QString stored = f.stored(QStringLiteral("id")).toString();
    QVERIFY2(stored.startsWith(QLatin1String("pbkdf2-sha256$")), qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("Новый")));
    QVERIFY(EditorPassword::matches(stored, QStringLiteral("Новый пароль")));
    // Two hashes of one password differ: each has its own salt.
    QVERIFY(EditorPassword::hash(QStringLiteral("x")) != EditorPassword::hash(QStringLiteral("x")));

    f.kol.show();
    // Once a password is set, an empty entry is refused.
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return);
    QCOMPARE(f.kol.Tag(), 0);
    EditorFixture::type(f.kol.sEdit1(), QStringLiteral("Новый пароль"));
    QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return);
    QCOMPARE(f.kol.Tag(), 1);

    // Erasing the password in the editor removes it.
    f.editor.show();
    // The same box pointer is reused, because the editor is shown again rather than rebuilt.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Closing through sBitBtn3 after erasing stores an empty value, which removes the password.
    f.child<QAbstractButton>(&f.editor, "sBitBtn3")->click();
    QCOMPARE(f.stored(QStringLiteral("id")).toString(), QString());
}

void InformationEditorTest::closeBox_storesNothing()
{
    EditorFixture f;
    f.editor.show();
    EditorFixture::type(f.child<QLineEdit>(&f.editor, "sDBEdit1"), QStringLiteral("abc"));
    EditorFixture::type(f.child<QLineEdit>(&f.editor, "sDBEditServer"),
                        QStringLiteral("smtp.example.ru"));
    // reject() drops both unposted edits, so the file keeps empty values for the password and the
    // SMTP server.
    f.editor.reject();
    QCOMPARE(f.stored(QStringLiteral("id")).toString(), QString());
    QCOMPARE(f.stored(QStringLiteral("ServerSMTP")).toString(), QString());
}

void InformationEditorTest::loadLogo_storesAtOnce_andAboutBoxShowsIt()
{
    EditorFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.bmp"));
    // A 200x50 picture, 4:1, saved as BMP to match the only filter offered.
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(picture.save(file, "BMP"));
    QString filter;
    // The chooser replaces the file dialog; it hands back the file and records the filter constant
    // so its text can be checked.
    f.editor.setPictureChooser([&](QWidget*) {
        filter = TFormInfo::kPictureFilter;
        return file;
    });
    // The about box is already open, so it must pick up the new logo from the stored row without
    // being reopened.
    f.about.show();
    f.editor.show();
    f.child<QAbstractButton>(&f.editor, "sBitBtn2")->click();
    QCOMPARE(filter, QStringLiteral("Bitmaps (*.bmp)"));
    QVERIFY(f.prompter.shown().isEmpty());
    QFile bytes(file);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    // The row holds the file's bytes unchanged, not a re-encoded picture.
    QCOMPARE(f.stored(QStringLiteral("Logo")).toByteArray(), bytes.readAll());
    QCOMPARE(f.about.DBImage1()->picture().size(), QSize(200, 50));
    // Scaled proportionally into the box.
    const QPixmap shown = f.about.DBImage1()->pixmap();
    QVERIFY(!shown.isNull());
    // Fitted into 265x121 with its 4:1 ratio kept, so one side fills the box. For example 265 wide
    // gives height 66: 265*50-66*200 = 50, within the tolerance of 200, which allows one pixel of
    // rounding in height.
    QVERIFY(shown.width() == 265 || shown.height() == 121);
    QVERIFY(qAbs(shown.width() * 50 - shown.height() * 200) <= 200);
}

void InformationEditorTest::loadLogo_refusesNonPicture()
{
    EditorFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.bmp"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Text under a .bmp name must be refused by its content, not by its extension.
    text.write("not a picture");
    text.close();
    f.editor.setPictureChooser([&](QWidget*) { return file; });
    f.editor.show();
    f.child<QAbstractButton>(&f.editor, "sBitBtn2")->click();
    // Exactly one error message is shown, and the Logo field stays empty.
    QCOMPARE(f.prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    QVERIFY(f.stored(QStringLiteral("Logo")).toByteArray().isEmpty());
    // Nothing chosen: nothing happens.
    f.prompter.clear();
    // An empty path means the choice was cancelled, so no message is shown and nothing is stored.
    f.editor.setPictureChooser([](QWidget*) { return QString(); });
    f.child<QAbstractButton>(&f.editor, "sBitBtn2")->click();
    QVERIFY(f.prompter.shown().isEmpty());
}

void InformationEditorTest::logoDoubleClick_opensEditorOnlyWithPassword()
{
    EditorFixture f;
    f.setStoredPassword(EditorPassword::hash(QStringLiteral("abc")));
    f.about.show();
    // A second driver is needed because the editor opens as a modal while the password dialog's
    // modal is still running.
    ModalDriver editorDriver;
    // A QPointer, so reading the dialog after the nested modals have finished cannot dangle.
    QPointer<QDialog> editorSeen;

    // Wrong password: the dialog stays until "Нет", the editor never opens.
    f.driver.onNextModal([&](QDialog* dialog) {
        EditorFixture::type(f.kol.sEdit1(), QStringLiteral("abd"));
        // A wrong password keeps the dialog visible; only "Нет" ends it, and the editor never
        // appears.
        QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        f.kol.findChild<QAbstractButton*>(QStringLiteral("sButton2"))->click();
    });
    QTest::mouseDClick(f.about.DBImage1(), Qt::LeftButton);
    QCOMPARE(f.driver.seen(), static_cast<QDialog*>(&f.kol));
    QVERIFY(!f.editor.isVisible());

    // Right password: the editor comes up.
    f.driver.onNextModal([&](QDialog*) {
        // Armed from inside the password dialog's modal, so it catches the editor that the right
        // password opens next, records it and closes it.
        editorDriver.onNextModal(
            [&](QDialog* dialog) {
                editorSeen = dialog;
                f.child<QAbstractButton>(&f.editor, "sBitBtn1")->click();
            },
            &f.kol);
        EditorFixture::type(f.kol.sEdit1(), QStringLiteral("abc"));
        QTest::keyClick(f.kol.sEdit1(), Qt::Key_Return);
    });
    QTest::mouseDClick(f.about.DBImage1(), Qt::LeftButton);
    // The editor was the modal that came up, and the whole flow showed no message.
    QCOMPARE(editorSeen.data(), static_cast<QDialog*>(&f.editor));
    QVERIFY(f.prompter.shown().isEmpty());
}

// QTEST_MAIN builds a full QApplication, which these widget tests need.
QTEST_MAIN(InformationEditorTest)
#include "tst_informationeditor.moc"
