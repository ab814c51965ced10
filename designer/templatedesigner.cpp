/*
 * A dialog that edits a report template on a graphics scene, with rulers, toolbars and a property
 * panel. DesignerDocument holds the content and the undo stack. Each editing action builds a
 * modified full copy of the content and hands it to change() with an undo label and the indexes to
 * select afterwards. The document's changed signal drives rebuild(), which recreates every scene
 * item from the content, each item carrying its element index. Scene selection flows back through
 * selectionChanged() to the document and the panel. Closing the dialog goes through maySave().
 */
#include "designer/templatedesigner.h"

#include "designer/designerdocument.h"
#include "designer/designerscene.h"
#include "designer/elementitem.h"
#include "designer/pagesetupdialog.h"
#include "designer/propertypanel.h"
#include "designer/rulerwidget.h"
#include "platform/prompter.h"
#include "templates/templatefile.h"
#include "templates/templatereader.h"
#include "templates/templatewriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Clipboard format for copy and paste; paste ignores clipboard data that lacks it.
const QString kMimeType = QStringLiteral("application/x-marvento-template");

// One palette button: the kind it adds, its shown text and a stable object name for the action.
struct PaletteEntry
{
    TemplateElement::Kind kind;
    const char* text;
    const char* objectName;
};

const PaletteEntry kPalette[] = {
    {TemplateElement::Kind::Text, "Текст", "addText"},
    {TemplateElement::Kind::Rectangle, "Прямоугольник", "addRectangle"},
    {TemplateElement::Kind::Line, "Линия", "addLine"},
    {TemplateElement::Kind::Picture, "Рисунок", "addPicture"},
    {TemplateElement::Kind::Barcode, "Штрихкод", "addBarcode"},
    {TemplateElement::Kind::Date, "Дата печати", "addDate"},
};

// Prefix for generated element names; the return after the switch covers a Kind value outside the
// listed cases.
QString namePrefix(TemplateElement::Kind kind)
{
    switch (kind) {
    case TemplateElement::Kind::Text:
        return QStringLiteral("Text");
    case TemplateElement::Kind::Rectangle:
        return QStringLiteral("Rectangle");
    case TemplateElement::Kind::Line:
        return QStringLiteral("Line");
    case TemplateElement::Kind::Picture:
        return QStringLiteral("Picture");
    case TemplateElement::Kind::Barcode:
        return QStringLiteral("Barcode");
    case TemplateElement::Kind::Date:
        return QStringLiteral("Date");
    }
    return QStringLiteral("Element");
}

} // namespace

// m_view and m_panel get their parents when they are placed in the grid and the scroll area below.
// The final open() starts the dialog on an empty template with no file name.
TemplateDesigner::TemplateDesigner(const QHash<QString, QStringList>& datasets, QWidget* parent)
    : QDialog(parent), m_datasets(datasets), m_document(new DesignerDocument(this)),
      m_scene(new DesignerScene(this)), m_view(new QGraphicsView(m_scene)),
      m_panel(new PropertyPanel(datasets)), m_zoomLabel(new QLabel)
{
    setObjectName(QStringLiteral("TemplateDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 800);

    m_view->setObjectName(QStringLiteral("designerView"));
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // Key presses are filtered on both the view and its viewport, because focus may sit on either.
    // Wheel events are handled only for the viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBars(layout);

    auto* canvas = new QWidget;
    auto* grid = new QGridLayout(canvas);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The rulers sit above and to the left of the view, so they line up with its edges; cell (0,0)
    // stays empty.
    grid->addWidget(new RulerWidget(Qt::Horizontal, m_view, canvas), 0, 1);
    grid->addWidget(new RulerWidget(Qt::Vertical, m_view, canvas), 1, 0);
    grid->addWidget(m_view, 1, 1);

    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(m_panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(340);

    auto* splitter = new QSplitter;
    splitter->addWidget(canvas);
    splitter->addWidget(panelScroll);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({900, 340});
    layout->addWidget(splitter, 1);

    // changed carries the selection to restore, which rebuild() reapplies to the new items.
    connect(m_document, &DesignerDocument::changed, this, &TemplateDesigner::rebuild);
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this,
            &TemplateDesigner::updateTitle);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, &TemplateDesigner::selectionChanged);
    // Queued: the edit rebuilds the items, and the scene is still delivering the mouse
    // release to them when it reports the edit.
    connect(m_scene, &DesignerScene::geometryEdited, this, &TemplateDesigner::geometryEdited,
            Qt::QueuedConnection);
    connect(m_panel, &PropertyPanel::elementEdited, this, &TemplateDesigner::elementEdited);

    // Default save-as chooser, replaceable through m_saveAs.
    m_saveAs = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить шаблон как"),
                                            suggested, QStringLiteral("Шаблоны (*.fr3)"));
    };
    open(ReportTemplate(), QString());
}

TemplateDesigner::~TemplateDesigner()
{
    // Items point into the scene; drop them before the document they mirror.
    disconnect(m_scene, nullptr, this, nullptr);
}

void TemplateDesigner::buildToolBars(QVBoxLayout* layout)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerToolBar"));
    auto add = [&](const QString& text, const char* name, const QKeySequence& key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("Сохранить"), "save", QKeySequence::Save, [this] { save(); });
    add(QStringLiteral("Сохранить как"), "saveAs", QKeySequence::SaveAs, [this] { saveAs(); });
    bar->addSeparator();
    QAction* undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Вернуть"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence::Redo);
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    add(QStringLiteral("Копировать"), "copy", QKeySequence::Copy, [this] { copySelection(); });
    add(QStringLiteral("Вставить"), "paste", QKeySequence::Paste, [this] { paste(); });
    add(QStringLiteral("Удалить"), "delete", QKeySequence::Delete, [this] { deleteSelection(); });
    add(QStringLiteral("На передний план"), "bringToFront", QKeySequence(),
        [this] { bringToFront(); });
    add(QStringLiteral("На задний план"), "sendToBack", QKeySequence(), [this] { sendToBack(); });
    bar->addSeparator();
    add(QStringLiteral("Страница…"), "pageSetup", QKeySequence(), [this] { pageSetup(); });
    // Snap and grid act through toggled, so their triggered slots are empty.
    QAction* snap = add(QStringLiteral("Привязка к сетке"), "snap", QKeySequence(), [] {});
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, this, [this](bool on) { m_scene->setSnapToGrid(on); });
    QAction* gridShown = add(QStringLiteral("Сетка"), "grid", QKeySequence(), [] {});
    gridShown->setCheckable(true);
    gridShown->setChecked(true);
    connect(gridShown, &QAction::toggled, this, [this](bool on) { m_scene->setShowGrid(on); });
    bar->addSeparator();
    // Each step multiplies or divides the zoom by 1.25, and setZoom() clamps the result.
    add(QStringLiteral("Мельче"), "zoomOut", QKeySequence::ZoomOut,
        [this] { setZoom(m_zoom / 1.25); });
    add(QStringLiteral("100 %"), "zoom100", QKeySequence(Qt::CTRL | Qt::Key_0),
        [this] { setZoom(1.0); });
    add(QStringLiteral("Крупнее"), "zoomIn", QKeySequence::ZoomIn,
        [this] { setZoom(m_zoom * 1.25); });
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    bar->addWidget(m_zoomLabel);
    layout->addWidget(bar);

    auto* palette = new QToolBar(this);
    palette->setObjectName(QStringLiteral("palette"));
    palette->addWidget(new QLabel(QStringLiteral(" Добавить: ")));
    for (const PaletteEntry& entry : kPalette) {
        QAction* action = palette->addAction(QString::fromUtf8(entry.text));
        action->setObjectName(QLatin1String(entry.objectName));
        const TemplateElement::Kind kind = entry.kind;
        // kind is captured by value, so each action adds its own entry's kind.
        connect(action, &QAction::triggered, this, [this, kind] { addElement(kind); });
    }
    layout->addWidget(palette);
}

// Resets the paste offset and reapplies the current zoom, which also refreshes the zoom label.
void TemplateDesigner::open(const ReportTemplate& content, const QString& fileName)
{
    m_fileName = fileName;
    m_pasteCount = 0;
    m_document->reset(content);
    setZoom(m_zoom);
    updateTitle();
    m_view->setFocus(); // arrow keys move the selection from the start
}

const ReportTemplate& TemplateDesigner::content() const
{
    return m_document->content();
}

bool TemplateDesigner::isModified() const
{
    return m_document->isModified();
}

void TemplateDesigner::updateTitle()
{
    const QString name =
        m_fileName.isEmpty() ? QStringLiteral("новый шаблон") : QFileInfo(m_fileName).fileName();
    setWindowTitle(QStringLiteral("Дизайнер конвертов — %1%2")
                       .arg(name, isModified() ? QStringLiteral(" *") : QString()));
}

// Discards all element items and recreates them from the content, so item i always mirrors
// elements[i]. m_rebuilding silences selectionChanged() while items are removed and selected one
// by one, and a single call at the end reports the final selection. The page is applied before the
// items are positioned against bandOrigin().
void TemplateDesigner::rebuild(const QList<int>& selection)
{
    m_rebuilding = true;
    const ReportTemplate& content = m_document->content();
    for (ElementItem* item : m_scene->elementItems()) {
        m_scene->removeItem(item);
        delete item;
    }
    m_scene->setPage(content.page, content.bandHeight);
    const QString folder = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    for (int i = 0; i < content.elements.size(); ++i) {
        auto* item = new ElementItem(i, content.elements[i], folder);
        m_scene->addItem(item);
        item->setPos(m_scene->bandOrigin() + content.elements[i].rect.topLeft());
        item->setSelected(selection.contains(i));
    }
    m_rebuilding = false;
    selectionChanged();
}

// Skipped during rebuild() and select(), which call it once when they finish. The panel edits an
// element only when exactly one is selected. With zero or several selected it gets nullptr and the
// count.
void TemplateDesigner::selectionChanged()
{
    if (m_rebuilding)
        return;
    const QList<int> selected = m_scene->selectedIndexes();
    m_document->setSelection(selected);
    const ReportTemplate& content = m_document->content();
    if (selected.size() == 1)
        m_panel->showElement(&content.elements[selected.first()]);
    else
        m_panel->showElement(nullptr, int(selected.size()));
}

// Changes the selection without a report per item, then reports once.
void TemplateDesigner::select(const QList<int>& indexes)
{
    m_rebuilding = true;
    for (ElementItem* item : m_scene->elementItems())
        item->setSelected(indexes.contains(item->index()));
    m_rebuilding = false;
    selectionChanged();
}

// Copies every item's band rectangle, not only the selected ones, into one undo step. Items that
// did not move write back their unchanged rectangles.
void TemplateDesigner::geometryEdited()
{
    ReportTemplate after = m_document->content();
    for (ElementItem* item : m_scene->elementItems())
        after.elements[item->index()].rect = item->bandRect();
    m_document->change(after, QStringLiteral("Перемещение"), m_scene->selectedIndexes());
}

// The panel's element replaces the selected one whole. Edits are ignored unless exactly one
// element is selected.
void TemplateDesigner::elementEdited(const TemplateElement& element)
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.size() != 1)
        return;
    ReportTemplate after = m_document->content();
    after.elements[selected.first()] = element;
    m_document->change(after, QStringLiteral("Свойства"), selected);
}

// Returns the lowest free number for the kind's prefix. With Text1 and Text3 taken, it returns
// Text2.
QString TemplateDesigner::newName(TemplateElement::Kind kind) const
{
    QStringList taken;
    for (const TemplateElement& e : m_document->content().elements)
        taken << e.name;
    for (int n = 1;; ++n) {
        const QString name = namePrefix(kind) + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

void TemplateDesigner::addElement(TemplateElement::Kind kind)
{
    using Kind = TemplateElement::Kind;
    TemplateElement e;
    e.kind = kind;
    e.name = newName(kind);
    // New elements go to the visible part of the band, below one another.
    const QPointF visible =
        m_view->mapToScene(m_view->viewport()->rect().topLeft()) - m_scene->bandOrigin();
    // New elements are placed 10 mm inside the visible corner, clamped to the band's origin. Each
    // is shifted down 5 mm per existing element, cycling every 10. With 12 elements the offset is
    // 5 × 2 = 10 mm.
    const double x = std::max(0.0, std::round(visible.x()) + 10);
    const double y = std::max(0.0, std::round(visible.y()) + 10) +
                     5 * (m_document->content().elements.size() % 10);
    switch (kind) {
    case Kind::Text:
        e.rect = QRectF(x, y, 60, 8);
        e.text = QStringLiteral("Текст");
        break;
    case Kind::Rectangle:
        e.rect = QRectF(x, y, 40, 20);
        break;
    case Kind::Line:
        // A line is a rectangle of zero height, so a new line is horizontal.
        e.rect = QRectF(x, y, 60, 0);
        break;
    case Kind::Picture:
        e.rect = QRectF(x, y, 40, 30);
        break;
    case Kind::Barcode:
        e.rect = QRectF(x, y, 50, 15);
        e.text = QStringLiteral("[RDS_REPORT_HEADER.\"IndexPost\"]");
        break;
    case Kind::Date:
        e.rect = QRectF(x, y, 30, 6);
        break;
    }
    ReportTemplate after = m_document->content();
    after.elements.append(e);
    // The new element is last in the list and becomes the only selection.
    m_document->change(after, QStringLiteral("Новый элемент"), {int(after.elements.size() - 1)});
}

// Moves the selection in millimetres as one undo step per call.
void TemplateDesigner::moveSelection(double dx, double dy)
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    ReportTemplate after = m_document->content();
    for (int i : selected)
        after.elements[i].rect.translate(dx, dy);
    m_document->change(after, QStringLiteral("Перемещение"), selected);
}

// Only width and height change, and the top-left corner stays put. Sizes are clamped at 0, so
// shrinking a line of height 0 further leaves it at 0.
void TemplateDesigner::resizeSelection(double dw, double dh)
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    ReportTemplate after = m_document->content();
    for (int i : selected) {
        QRectF& r = after.elements[i].rect;
        r.setWidth(std::max(0.0, r.width() + dw));
        r.setHeight(std::max(0.0, r.height() + dh));
    }
    m_document->change(after, QStringLiteral("Размер"), selected);
}

void TemplateDesigner::deleteSelection()
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    ReportTemplate after = m_document->content();
    // Removes from the last selected index backwards, so earlier removals do not shift indexes
    // still to come, given the indexes are ascending.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it)
        after.elements.removeAt(*it);
    // Nothing is selected afterwards, because the removed indexes no longer exist.
    m_document->change(after, QStringLiteral("Удаление"), {});
}

void TemplateDesigner::copySelection()
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    // Keeps the whole template, including its page, but only the selected elements, so the
    // clipboard holds a complete template that TemplateReader can parse.
    ReportTemplate copied = m_document->content();
    copied.elements.clear();
    for (int i : selected)
        copied.elements.append(m_document->content().elements[i]);
    auto* data = new QMimeData;
    data->setData(kMimeType, TemplateWriter::write(copied));
    QApplication::clipboard()->setMimeData(data);
    // Resets the paste counter, so the first paste after a copy lands 5 mm from the originals.
    m_pasteCount = 0;
}

void TemplateDesigner::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kMimeType))
        return;
    ReportTemplate copied;
    if (!TemplateReader::read(data->data(kMimeType), &copied, nullptr))
        return;
    // Each paste since the last copy is offset by a further 5 mm: the first by 5, the second by
    // 10. This keeps repeated pastes from stacking. Unparsable clipboard data is dropped silently,
    // and only the pasted elements are used, not the pasted page.
    ++m_pasteCount;
    ReportTemplate after = m_document->content();
    QList<int> pasted;
    for (TemplateElement e : std::as_const(copied.elements)) {
        e.rect.translate(5 * m_pasteCount, 5 * m_pasteCount);
        after.elements.append(e);
        after.elements.last().name = QString(); // named below, once it is in the list
        pasted.append(int(after.elements.size() - 1));
    }
    // Names are assigned one at a time, and the taken list is rebuilt for each. If Text1 and Text2
    // exist, two pasted text elements become Text3 and Text4.
    for (int i : std::as_const(pasted)) {
        QStringList taken;
        for (const TemplateElement& e : std::as_const(after.elements))
            taken << e.name;
        const QString prefix = namePrefix(after.elements[i].kind);
        for (int n = 1;; ++n) {
            if (!taken.contains(prefix + QString::number(n))) {
                after.elements[i].name = prefix + QString::number(n);
                break;
            }
        }
    }
    m_document->change(after, QStringLiteral("Вставка"), pasted);
}

void TemplateDesigner::bringToFront()
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    ReportTemplate after = m_document->content();
    QList<TemplateElement> moved;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it)
        moved.prepend(after.elements.takeAt(*it));
    QList<int> selection;
    for (const TemplateElement& e : std::as_const(moved)) {
        // The moved elements go to the end of the list: [B,D,A,C], with selection {2,3}.
        after.elements.append(e);
        selection.append(int(after.elements.size() - 1));
    }
    m_document->change(after, QStringLiteral("На передний план"), selection);
}

void TemplateDesigner::sendToBack()
{
    const QList<int> selected = m_scene->selectedIndexes();
    if (selected.isEmpty())
        return;
    ReportTemplate after = m_document->content();
    QList<TemplateElement> moved;
    for (auto it = selected.crbegin(); it != selected.crend(); ++it)
        moved.prepend(after.elements.takeAt(*it));
    QList<int> selection;
    for (int i = 0; i < moved.size(); ++i) {
        // The moved elements go to the start of the list in their original order. From [A,B,C,D]
        // with {0,2} selected, this gives [A,C,B,D] with selection {0,1}.
        after.elements.insert(i, moved[i]);
        selection.append(i);
    }
    m_document->change(after, QStringLiteral("На задний план"), selection);
}

void TemplateDesigner::pageSetup()
{
    // The dialog gets the dataset names, and apply() derives the new content from the current one.
    PageSetupDialog dialog(m_document->content(), m_datasets.keys(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document->change(dialog.apply(m_document->content()), QStringLiteral("Страница"),
                       m_scene->selectedIndexes());
}

void TemplateDesigner::setZoom(double zoom)
{
    // The zoom is clamped to 10 %–800 %. At 96 dpi, a zoom of 1.0 gives about 3.78 pixels per
    // millimetre.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    // 100 % is the paper's real size on the screen.
    const double pixelsPerMm = logicalDpiX() / 25.4 * m_zoom;
    m_view->setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
    m_zoomLabel->setText(QStringLiteral(" %1 % ").arg(qRound(m_zoom * 100)));
    // The rulers read the transform when they paint but get no signal for it, so they are
    // repainted here.
    for (QWidget* ruler : findChildren<RulerWidget*>())
        ruler->update();
}

// On failure, shows the error and leaves the file name and the modified state as they were. On
// success, adopts the name and marks the document saved.
bool TemplateDesigner::writeTo(const QString& fileName)
{
    QString error;
    if (!TemplateFile::save(m_document->content(), fileName, &error)) {
        Prompter::instance().error(this, error);
        return false;
    }
    m_fileName = fileName;
    m_document->markSaved();
    updateTitle();
    return true;
}

bool TemplateDesigner::save()
{
    // Commits text still being typed in the panel first, so it becomes part of the saved content.
    m_panel->commitPending();
    // With no file name, or a name that is a folder, asks for a file instead.
    if (m_fileName.isEmpty() || QFileInfo(m_fileName).isDir())
        return saveAs();
    return writeTo(m_fileName);
}

bool TemplateDesigner::saveAs()
{
    m_panel->commitPending();
    QString fileName = m_saveAs(this, m_fileName);
    if (fileName.isEmpty())
        return false;
    // Adds the extension only when it is missing, so "a.FR3" is kept as is.
    if (!fileName.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".fr3");
    return writeTo(fileName);
}

// Returns true when closing may proceed. If the confirmation is declined, closing goes ahead
// without saving. A failed or cancelled save returns false.
bool TemplateDesigner::maySave()
{
    m_panel->commitPending();
    if (!isModified())
        return true;
    const QString name =
        m_fileName.isEmpty() ? QStringLiteral("новый шаблон") : QFileInfo(m_fileName).fileName();
    if (!Prompter::instance().confirm(
            this, QStringLiteral("Шаблон «%1» изменён. Сохранить изменения?").arg(name)))
        return true;
    return save();
}

// Accept, reject and close all pass through here. The dialog stays open when maySave() refuses.
void TemplateDesigner::done(int result)
{
    if (!maySave())
        return;
    QDialog::done(result);
}

bool TemplateDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrows step 0.1 mm, or 1 mm with Shift. With Ctrl they resize instead, Right and Down
        // growing the element. Any other key goes on to normal handling.
        const double step = key->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1;
        const bool resize = key->modifiers() & Qt::ControlModifier;
        double dx = 0, dy = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            dx = -step;
            break;
        case Qt::Key_Right:
            dx = step;
            break;
        case Qt::Key_Up:
            dy = -step;
            break;
        case Qt::Key_Down:
            dy = step;
            break;
        case Qt::Key_Delete:
            deleteSelection();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
        }
        if (resize)
            resizeSelection(dx, dy);
        else
            moveSelection(dx, dy);
        return true;
    }
    if (event->type() == QEvent::Wheel && watched == m_view->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Only the sign of the wheel delta counts, so each wheel event zooms by one 1.25 step.
        // Without Ctrl the wheel scrolls as usual.
        if (wheel->modifiers() & Qt::ControlModifier) {
            setZoom(wheel->angleDelta().y() > 0 ? m_zoom * 1.25 : m_zoom / 1.25);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
