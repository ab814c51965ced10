/*
 * Exercises the template designer dialog and the operations that open it, without real message
 * boxes. The ScriptedPrompter member installs itself for the whole test object, so every question
 * and error is answered or recorded there; tests clear it before the step they check. Each test
 * opens a ReportTemplate in a TemplateDesigner built over all template fields, under a path or
 * none. It then edits through keys, mouse, panel widgets or designer calls, and checks the
 * content, the undo stack or the file written. Operations tests replace dialog execution with a
 * runner lambda, so no modal loop blocks.
 */
#include "../envelopes/envelopefixture.h"
#include "app/commandmap.h"
#include "designer/designerdocument.h"
#include "designer/designerscene.h"
#include "designer/elementitem.h"
#include "designer/pagesetupdialog.h"
#include "designer/propertypanel.h"
#include "designer/templatedesigner.h"
#include "designer/templateoperations.h"
#include "designer/templatepreviewdialog.h"
#include "printing/applicationprinter.h"
#include "templates/builtinc4layout.h"
#include "templates/templatedatasets.h"
#include "templates/templatefile.h"
#include "templates/templatelist.h"
#include "templates/templatewriter.h"
#include "tests/app/mainwindowfixture.h"
#include "tests/support/scriptedprompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

namespace {

// File name of the built-in C4 envelope template, used as a save name and as the shown template.
const QString kC4 = QStringLiteral("С4_324х229mm.fr3");

// Index of the element with this name, or -1 when none has it; with duplicate names the first
// match wins.
int indexOf(const ReportTemplate& t, const QString& name)
{
    for (int i = 0; i < t.elements.size(); ++i) {
        if (t.elements[i].name == name)
            return i;
    }
    return -1;
}

bool near(const QRectF& a, const QRectF& b)
{
    auto close = [](double x, double y) { return std::abs(x - y) < 0.1; };
    return close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) &&
           close(a.height(), b.height());
}

// Three 20 x 8 mm elements, E0, E1 and E2, in one row at x 10, 40 and 70 and y 10. The middle one
// is a rectangle and the others are text, so an index picks a known kind and position.
ReportTemplate threeElements()
{
    ReportTemplate t;
    for (int i = 0; i < 3; ++i) {
        TemplateElement e;
        e.kind = i == 1 ? TemplateElement::Kind::Rectangle : TemplateElement::Kind::Text;
        e.name = QStringLiteral("E%1").arg(i);
        e.text = QStringLiteral("текст %1").arg(i);
        e.rect = QRectF(10 + 30 * i, 10, 20, 8);
        t.elements.append(e);
    }
    return t;
}

// Whole content of a file, or an empty array when it cannot be opened; used to prove a file's
// bytes did not change.
QByteArray readAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TemplateDesignerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysAndProperties_saveAndReloadKeepGeometry();
    void mouseDrag_movesSnappedToGrid();
    void undoRedo_restoresEachEditKind_data();
    void undoRedo_restoresEachEditKind();
    void pageSetup_namedPaperTurnsWithOrientation();
    void close_withUnsavedChanges_asksAndSavesOnYes();
    void close_withUnsavedChanges_discardsOnNo();
    void saveAs_addsExtensionAndIsListed();
    void design_brokenFile_reportsAndLeavesFileAlone();
    void designCommand_opensFirstTemplate();
    void show_previewsOnePagePerRecipientAndExportsPng();

private:
    // Built with the test object, so it stays the installed prompter for every test function.
    ScriptedPrompter m_prompter;
};

void TemplateDesignerTest::keysAndProperties_saveAndReloadKeepGeometry()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kC4);
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(builtInC4Layout(), path);
    designer.show();
    // The built-in layout must have RecipientName. Its index stays valid for the reloaded file
    // because no edit here adds or removes elements.
    const int name = indexOf(designer.content(), QStringLiteral("RecipientName"));
    designer.select({name});
    QWidget* view = designer.view();
    // Following the step comments, the built-in rectangle must start 1 mm further left, 0.2 mm
    // higher and 1 mm wider than the expected 179.2, 106.5, 119 x 32.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier); // +1 mm
    QTest::keyClick(view, Qt::Key_Down);                     // +0.1 mm
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); // 1 mm narrower
    auto* size = designer.propertyPanel()->findChild<QDoubleSpinBox*>(QStringLiteral("fontSize"));
    // Panel widgets are found by object name, so renaming them in the panel breaks these lookups.
    size->setValue(26);
    auto* bold = designer.propertyPanel()->findChild<QCheckBox*>(QStringLiteral("bold"));
    bold->setChecked(false);
    // Typed but not yet left: saving takes it over.
    auto* text = designer.propertyPanel()->findChild<QPlainTextEdit*>(QStringLiteral("text"));
    text->setPlainText(QStringLiteral("Кому-то"));
    QVERIFY(designer.isModified());
    // Save writes to the path given to open, so no file chooser takes part.
    QVERIFY(designer.save());
    QVERIFY(!designer.isModified());

    ReportTemplate back;
    QString error;
    QCOMPARE(TemplateFile::load(path, &back, &error), TemplateReader::Result::Loaded);
    const TemplateElement& e = back.elements[name];
    QVERIFY2(near(e.rect, QRectF(179.2, 106.5, 119, 32)), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                                         .arg(e.rect.x())
                                                                         .arg(e.rect.y())
                                                                         .arg(e.rect.width())
                                                                         .arg(e.rect.height())));
    QCOMPARE(e.font.points, 26.0);
    QVERIFY(!e.font.bold);
    QCOMPARE(e.text, QStringLiteral("Кому-то"));
    // Nothing else moved.
    ReportTemplate expected = builtInC4Layout();
    // Only the edited element is replaced in a fresh built-in layout before comparing the whole.
    // This proves the page and every other element came back unchanged.
    expected.elements[name] = e;
    QVERIFY(back == expected);
}

void TemplateDesignerTest::mouseDrag_movesSnappedToGrid()
{
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(threeElements(), QString());
    designer.show();
    // Waiting for exposure gives the view a real mapping to viewport pixels before mouse events
    // are sent.
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    QGraphicsView* view = designer.view();
    // The content check reads elements.first(), so the first item is taken to be E0 at (10, 10).
    ElementItem* item = designer.scene()->elementItems().first();
    const QPoint start = view->mapFromScene(item->sceneBoundingRect().center());
    // 20.4 mm to the right and 5.3 mm down; the grid (1 mm) takes it to whole millimetres.
    const QPoint end = view->mapFromScene(item->sceneBoundingRect().center() + QPointF(20.4, 5.3));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    // A middle point makes the drag a sequence of moves rather than a press and a release at two
    // points.
    QTest::mouseMove(view->viewport(), (start + end) / 2);
    QTest::mouseMove(view->viewport(), end);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    QCoreApplication::processEvents(); // the edit is recorded once the release is handled
    const QRectF r = designer.content().elements.first().rect;
    // The size stays 20 x 8, because the drag only moves the element.
    QCOMPARE(r.size(), QSizeF(20, 8));
    // mapFromScene returns whole pixels, so the dragged distance is not exactly 20.4 mm and x may
    // land on 30 or 31. For y, 10 + 5.3 snaps to 15.
    QVERIFY2(std::abs(r.x() - 30) < 1e-9 || std::abs(r.x() - 31) < 1e-9,
             qPrintable(QString::number(r.x())));
    QCOMPARE(r.y(), 15.0);
    // The press, two moves and release make one undo entry, not one per move.
    QCOMPARE(designer.document()->undoStack()->count(), 1);
}

void TemplateDesignerTest::undoRedo_restoresEachEditKind_data()
{
    QTest::addColumn<QString>("edit");
    // Each row names one edit applied after selecting E0. The test checks that it makes one undo
    // entry, that undo restores the original and that redo restores the edited content.
    for (const char* edit : {"add", "move", "resize", "property", "delete", "paste", "bringToFront",
                             "sendToBack", "multiMove"})
        QTest::newRow(edit) << QString::fromLatin1(edit);
}

void TemplateDesignerTest::undoRedo_restoresEachEditKind()
{
    QFETCH(QString, edit);
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(threeElements(), QString());
    // E0 is selected first, so each selection edit acts on E0 unless its branch selects again.
    designer.select({0});
    const ReportTemplate before = designer.content();
    if (edit == QLatin1String("add")) {
        designer.addElement(TemplateElement::Kind::Barcode);
    } else if (edit == QLatin1String("move")) {
        designer.moveSelection(1.5, -0.5);
    } else if (edit == QLatin1String("resize")) {
        designer.resizeSelection(3, 2);
    } else if (edit == QLatin1String("property")) {
        auto* text = designer.propertyPanel()->findChild<QPlainTextEdit*>(QStringLiteral("text"));
        text->setPlainText(QStringLiteral("Кому: "));
        text->moveCursor(QTextCursor::End);
        // With the text set and the cursor at its end, the insert button appends a field reference
        // there, as the check after redo shows.
        designer.propertyPanel()->findChild<QPushButton*>(QStringLiteral("insertField"))->click();
    } else if (edit == QLatin1String("delete")) {
        designer.deleteSelection();
    } else if (edit == QLatin1String("paste")) {
        designer.copySelection();
        designer.paste();
    } else if (edit == QLatin1String("bringToFront")) {
        designer.bringToFront();
    } else if (edit == QLatin1String("sendToBack")) {
        designer.select({2});
        designer.sendToBack();
    } else if (edit == QLatin1String("multiMove")) {
        designer.select({0, 2});
        designer.moveSelection(0, 1);
    }
    const ReportTemplate after = designer.content();
    // Rules out an edit that changed nothing, which would let the undo and redo checks pass
    // trivially.
    QVERIFY(!(after == before));
    QCOMPARE(designer.document()->undoStack()->count(), 1);
    designer.document()->undoStack()->undo();
    QVERIFY(designer.content() == before);
    // Undoing the single edit also clears the modified state, so modification follows the undo
    // stack.
    QVERIFY(!designer.isModified());
    designer.document()->undoStack()->redo();
    QVERIFY(designer.content() == after);
    if (edit == QLatin1String("property"))
        QCOMPARE(after.elements[0].text, QStringLiteral("Кому: [RDS_REPORT_HEADER.\"Kod\"]"));
    if (edit == QLatin1String("paste")) {
        QCOMPARE(after.elements.size(), 4);
        // Paste appends the copy at the end of the list, 5 mm right and 5 mm down from the
        // original, under a new name.
        QCOMPARE(after.elements[3].rect, before.elements[0].rect.translated(5, 5));
        QVERIFY(after.elements[3].name != before.elements[0].name);
    }
    // List order is stacking order: bring to front moves E0 to the end, and send to back moves E2
    // to the start.
    if (edit == QLatin1String("bringToFront"))
        QCOMPARE(after.elements.last().name, QStringLiteral("E0"));
    if (edit == QLatin1String("sendToBack"))
        QCOMPARE(after.elements.first().name, QStringLiteral("E2"));
}

void TemplateDesignerTest::pageSetup_namedPaperTurnsWithOrientation()
{
    // Apply copies the dialog's values into the template it is given; here both are empty
    // templates.
    PageSetupDialog dialog(ReportTemplate(), TemplateDatasets::names());
    dialog.findChild<QComboBox*>(QStringLiteral("paper"))->setCurrentText(QStringLiteral("C5"));
    // Index 1 is landscape, as the check on page.landscape shows.
    dialog.findChild<QComboBox*>(QStringLiteral("orientation"))->setCurrentIndex(1);
    // A 200 mm left margin on a 229 mm wide page leaves too little room, so apply has to shrink
    // the margins.
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("marginLeft"))->setValue(200);
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("bandHeight"))->setValue(140);
    const ReportTemplate t = dialog.apply(ReportTemplate());
    QCOMPARE(t.page.paper, QStringLiteral("C5"));
    QVERIFY(t.page.landscape);
    // C5 is 162 x 229 mm; landscape swaps the size to 229 x 162.
    QCOMPARE(t.page.size.toSize(), QSize(229, 162));
    // Margins that leave no room are cut back to leave 1 mm to print on.
    QVERIFY(t.page.margins.left() + t.page.margins.right() <= 228);
    QCOMPARE(t.bandHeight, 140.0);
    QString error;
    ReportTemplate back;
    // Writing and reading back proves that the shrunk margins pass the reader's own limits.
    QVERIFY2(TemplateReader::read(TemplateWriter::write(t), &back, &error), qPrintable(error));
}

void TemplateDesignerTest::close_withUnsavedChanges_asksAndSavesOnYes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fr3"));
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(threeElements(), path);
    designer.select({1});
    designer.moveSelection(2, 0);
    // The move is unsaved, so closing must ask; the queued yes answers that one question.
    m_prompter.clear();
    m_prompter.queueAnswers({true});
    // Reject is the close path that checks for unsaved changes.
    designer.reject();
    QCOMPARE(m_prompter.texts(ScriptedPrompter::Kind::Confirm).size(), 1);
    QVERIFY(m_prompter.texts(ScriptedPrompter::Kind::Confirm)
                .first()
                .contains(QStringLiteral("t.fr3")));
    ReportTemplate back;
    QString error;
    QCOMPARE(TemplateFile::load(path, &back, &error), TemplateReader::Result::Loaded);
    // E1 started at x 40, and the 2 mm move saved by the yes answer gives 42.
    QCOMPARE(back.elements[1].rect.x(), 42.0);
    // Unchanged: no question at all.
    m_prompter.clear();
    // Reopening the saved content starts unmodified, so the second close shows no box.
    designer.open(back, path);
    designer.reject();
    QVERIFY(m_prompter.shown().isEmpty());
}

void TemplateDesignerTest::close_withUnsavedChanges_discardsOnNo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fr3"));
    QString error;
    // The file is saved first, so its bytes can be compared after a close that declines to save.
    QVERIFY(TemplateFile::save(threeElements(), path, &error));
    const QByteArray original = readAll(path);
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(threeElements(), path);
    designer.select({0});
    designer.deleteSelection();
    m_prompter.clear();
    m_prompter.queueAnswers({false});
    designer.reject();
    QCOMPARE(m_prompter.texts(ScriptedPrompter::Kind::Confirm).size(), 1);
    // With the answer no, the file stays byte for byte as before and the deletion is lost.
    QCOMPARE(readAll(path), original);
}

void TemplateDesignerTest::saveAs_addsExtensionAndIsListed()
{
    QTemporaryDir dir;
    TemplateDesigner designer(TemplateDatasets::allFields());
    designer.open(ReportTemplate(), QString());
    // The chooser stands in for the save dialog and returns a name without extension, so the
    // designer has to add .fr3.
    designer.setSaveAsChooser(
        [&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("Мой")); });
    designer.addElement(TemplateElement::Kind::Text);
    // With no file name yet, save asks the chooser before writing.
    QVERIFY(designer.save()); // no name yet: asks for one
    QCOMPARE(designer.fileName(), dir.filePath(QStringLiteral("Мой.fr3")));
    QCOMPARE(TemplateList::names(dir.path()), QStringList{QStringLiteral("Мой.fr3")});
    // New templates: A4 portrait, 10 mm margins, Arial 10.
    ReportTemplate back;
    QString error;
    QCOMPARE(TemplateFile::load(designer.fileName(), &back, &error),
             TemplateReader::Result::Loaded);
    QCOMPARE(back.page.paper, QStringLiteral("A4"));
    QVERIFY(!back.page.landscape);
    QCOMPARE(back.page.margins, QMarginsF(10, 10, 10, 10));
    QCOMPARE(back.elements.first().font.family, QStringLiteral("Arial"));
    QCOMPARE(back.elements.first().font.points, 10.0);
}

void TemplateDesignerTest::design_brokenFile_reportsAndLeavesFileAlone()
{
    EnvelopeFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Written into the fixture's base folder, which is the folder TemplateOperations is given.
    const QString path = QDir(f.baseFolder()).filePath(QStringLiteral("broken.fr3"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The JSON stops inside the page object, so reading fails as truncated.
        file.write("{\"format\":\"marvento-template\",\"version\":1,\"page\":{\"paper\":");
    }
    const QByteArray original = readAll(path);
    ApplicationPrinter printer;
    // Dialogs run through the runner set below, so the designer is inspected and closed without a
    // modal loop.
    TemplateOperations operations(f.tdm(), printer, f.baseFolder());
    bool opened = false;
    operations.setDialogRunner([&](QDialog& dialog) {
        auto* designer = qobject_cast<TemplateDesigner*>(&dialog);
        // Even for a broken file the designer opens, empty and still bound to that file's path.
        opened = designer && designer->content().isEmpty() && designer->fileName() == path;
        dialog.reject();
        return int(QDialog::Rejected);
    });
    m_prompter.clear();
    operations.design(path, nullptr);
    QVERIFY(opened);
    const QStringList errors = m_prompter.texts(ScriptedPrompter::Kind::Error);
    // Exactly one error box is shown, and it names the file and the truncation.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("broken.fr3")) &&
                 errors.first().contains(QStringLiteral("обрезан")),
             qPrintable(errors.first()));
    // Opening and closing without saving leaves the broken bytes untouched.
    QCOMPARE(readAll(path), original);
}

void TemplateDesignerTest::designCommand_opensFirstTemplate()
{
    MainWindowFixture f;
    QVERIFY(f.isValid());
    // A second template next to kC4 makes the command choose between files.
    QString second = QStringLiteral("Другой.fr3");
    QString error;
    // The check below looks in the current folder for the first template, so both files are saved
    // there.
    QVERIFY(TemplateFile::save(threeElements(), QDir::current().filePath(second), &error));
    QVERIFY(TemplateFile::save(builtInC4Layout(), QDir::current().filePath(kC4), &error));
    QString openedFile;
    // The runner records which file the designer got and declines the dialog, so nothing blocks.
    f.windows().templates()->setDialogRunner([&](QDialog& dialog) {
        if (auto* designer = qobject_cast<TemplateDesigner*>(&dialog))
            openedFile = designer->fileName();
        return int(QDialog::Rejected);
    });
    const QList<QAction*> actions = f.window()->commandMap()->actions(QStringLiteral("N8Click"));
    // Both actions of the command must be enabled, and triggering either one runs the same
    // command.
    QCOMPARE(actions.size(), 2); // menu entry and toolbar picture 5
    for (QAction* action : actions)
        QVERIFY(action->isEnabled());
    actions.first()->trigger();
    // The file opened is whichever TemplateList ranks first in the folder, not necessarily kC4.
    QCOMPARE(openedFile, TemplateList::firstPath(QDir::currentPath()));
    // The fixture's own prompter recorded no box, so opening showed no question or error.
    QVERIFY(f.prompter().shown().isEmpty());
}

void TemplateDesignerTest::show_previewsOnePagePerRecipientAndExportsPng()
{
    EnvelopeFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.addSender(QStringLiteral("Отправитель"), true);
    // Five recipients, each with its own index and the mark True, so the preview should make five
    // pages.
    for (int i = 1; i <= 5; ++i)
        f.addRecipient(QStringLiteral("Получатель %1").arg(i), QStringLiteral("20000%1").arg(i),
                       QStringLiteral("Адрес"), QStringLiteral("True"));
    const QString path = QDir(f.baseFolder()).filePath(kC4);
    QString error;
    QVERIFY(TemplateFile::save(builtInC4Layout(), path, &error));
    ApplicationPrinter printer;
    TemplateOperations operations(f.tdm(), printer, f.baseFolder());
    QStringList written;
    int pages = 0;
    // The runner only handles the preview dialog; any other dialog is rejected at once.
    operations.setDialogRunner([&](QDialog& dialog) {
        auto* preview = qobject_cast<TemplatePreviewDialog*>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        // Pages are counted before the export, and the runner then reports the dialog as accepted.
        pages = int(preview->document().pages.size());
        // The chooser gives the base name env, and the export writes one file per page, found
        // below by the env-*.png pattern.
        preview->setFileChooser([&](QWidget*, const QString&) {
            return QDir(f.baseFolder()).filePath(QStringLiteral("env"));
        });
        preview->exportPng();
        return int(QDialog::Accepted);
    });
    operations.show(path, nullptr);
    QCOMPARE(pages, 5);
    const QStringList pngs = QDir(f.baseFolder()).entryList({QStringLiteral("env-*.png")});
    QCOMPARE(pngs.size(), 5);
    // 324 mm is 12.756 inches, or 1913.4 pixels at 150 dpi, and 229 mm gives 1352.4. The expected
    // 1914 x 1353 therefore means each side is rounded up.
    const QImage first(QDir(f.baseFolder()).filePath(pngs.first()));
    // 324 x 229 mm at 150 dpi.
    QCOMPARE(first.size(), QSize(1914, 1353));
}

// QTEST_MAIN creates a widget application, which the designer, views and dialogs need.
QTEST_MAIN(TemplateDesignerTest)
#include "tst_templatedesigner.moc"
