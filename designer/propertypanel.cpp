/*
 * Shows and edits the properties of one template element. Each row widget is registered in m_kinds
 * with the element kinds it applies to. showElement loads one element into every widget while
 * m_loading is set and shows only its kind's rows, or hides all rows below the title when zero or
 * several elements are selected. Each widget change calls edited, which rebuilds the whole element
 * from the widgets over the last loaded or emitted element and emits elementEdited only when
 * something differs. Loading or clearing a picture changes m_element directly and emits it.
 */
#include "designer/propertypanel.h"

#include "designer/colorbutton.h"
#include "platform/prompter.h"
#include "report/fieldreference.h"
#include "report/picturefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using Kind = TemplateElement::Kind;
// Kinds whose text is laid out: alignment, sizing and wrap rows.
const QList<Kind> kTexts{Kind::Text, Kind::Date};
// Kinds with a font: barcodes also get the font rows.
const QList<Kind> kFonts{Kind::Text, Kind::Date, Kind::Barcode};

// The panel's bold title for a single selected element; an empty string for a value not in the
// switch.
QString kindTitle(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("Текст");
    case Kind::Rectangle:
        return QStringLiteral("Прямоугольник");
    case Kind::Line:
        return QStringLiteral("Линия");
    case Kind::Picture:
        return QStringLiteral("Рисунок");
    case Kind::Barcode:
        return QStringLiteral("Штрихкод");
    case Kind::Date:
        return QStringLiteral("Дата печати");
    }
    return QString();
}

// Commits the text when the editor loses the focus, not on every key.
class FocusOutFilter : public QObject
{
public:
    FocusOutFilter(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), m_onFocusOut(std::move(onFocusOut))
    {}
    // The event is passed on, so the editor still handles its focus loss normally.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onFocusOut();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFocusOut;
};

} // namespace

// Positions are allowed down to -2000 and sizes from 0. Without keyboard tracking valueChanged
// fires on Enter, arrows or focus loss, not on every typed digit, so partial numbers are not
// committed.
QDoubleSpinBox* PropertyPanel::millimetres(const char* name, double min)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, 2000);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" мм"));
    box->setKeyboardTracking(false);
    connect(box, &QDoubleSpinBox::valueChanged, this, &PropertyPanel::edited);
    return box;
}

// m_form is made in the initializer so addRow can use it; the title is row 0, which showElement
// never hides.
PropertyPanel::PropertyPanel(const QHash<QString, QStringList>& datasets, QWidget* parent)
    : QWidget(parent), m_form(new QFormLayout(this))
{
    setObjectName(QStringLiteral("propertyPanel"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_form->addRow(m_title);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    // editingFinished fires on Enter or focus loss, so each key does not emit an edit.
    connect(m_name, &QLineEdit::editingFinished, this, &PropertyPanel::edited);
    m_x = millimetres("x", -2000);
    m_y = millimetres("y", -2000);
    m_width = millimetres("width", 0);
    m_height = millimetres("height", 0);
    addRow(QStringLiteral("Имя:"), m_name);
    addRow(QStringLiteral("Слева:"), m_x);
    addRow(QStringLiteral("Сверху:"), m_y);
    addRow(QStringLiteral("Ширина:"), m_width);
    addRow(QStringLiteral("Высота:"), m_height);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setMaximumHeight(80);
    // QPlainTextEdit has no editingFinished signal; the filter, owned by the panel, commits on
    // focus loss instead.
    m_text->installEventFilter(new FocusOutFilter(this, [this] { edited(); }));
    addRow(QStringLiteral("Текст:"), m_text);
    // m_kinds is keyed by the row's field widget; setRowVisible with that widget hides its label
    // as well.
    m_kinds.insert(m_text, {Kind::Text, Kind::Barcode});

    auto* fieldRow = new QWidget(this);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    m_field = new QComboBox(fieldRow);
    m_field->setObjectName(QStringLiteral("fieldPicker"));
    // Datasets appear in name order, fields in the order given. The visible text is dataset.field,
    // while the item data is the FieldReference::format string that insertField puts into the
    // text.
    QStringList names = datasets.keys();
    names.sort();
    for (const QString& dataset : names) {
        for (const QString& field : datasets.value(dataset))
            m_field->addItem(dataset + QLatin1Char('.') + field,
                             FieldReference::format(dataset, field));
    }
    m_insertField = new QPushButton(QStringLiteral("Вставить"), fieldRow);
    m_insertField->setObjectName(QStringLiteral("insertField"));
    connect(m_insertField, &QPushButton::clicked, this, &PropertyPanel::insertField);
    fieldLayout->addWidget(m_field, 1);
    fieldLayout->addWidget(m_insertField);
    addRow(QStringLiteral("Поле:"), fieldRow);
    m_kinds.insert(fieldRow, {Kind::Text, Kind::Barcode});

    m_family = new QFontComboBox(this);
    m_family->setObjectName(QStringLiteral("fontFamily"));
    connect(m_family, &QFontComboBox::currentFontChanged, this, &PropertyPanel::edited);
    m_points = new QDoubleSpinBox(this);
    m_points->setObjectName(QStringLiteral("fontSize"));
    m_points->setRange(1, 400);
    m_points->setDecimals(1);
    m_points->setKeyboardTracking(false);
    connect(m_points, &QDoubleSpinBox::valueChanged, this, &PropertyPanel::edited);
    auto* styleRow = new QWidget(this);
    auto* styleLayout = new QHBoxLayout(styleRow);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    m_bold = new QCheckBox(QStringLiteral("Ж"), styleRow);
    m_bold->setObjectName(QStringLiteral("bold"));
    m_italic = new QCheckBox(QStringLiteral("К"), styleRow);
    m_italic->setObjectName(QStringLiteral("italic"));
    m_underline = new QCheckBox(QStringLiteral("Ч"), styleRow);
    m_underline->setObjectName(QStringLiteral("underline"));
    for (QCheckBox* box : {m_bold, m_italic, m_underline}) {
        styleLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &PropertyPanel::edited);
    }
    m_color = new ColorButton(this);
    m_color->setObjectName(QStringLiteral("color"));
    connect(m_color, &ColorButton::colorChanged, this, &PropertyPanel::edited);
    addRow(QStringLiteral("Шрифт:"), m_family);
    addRow(QStringLiteral("Размер, пт:"), m_points);
    addRow(QStringLiteral("Начертание:"), styleRow);
    addRow(QStringLiteral("Цвет:"), m_color);
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(m_family), static_cast<QWidget*>(m_points), styleRow,
                       static_cast<QWidget*>(m_color)})
        m_kinds.insert(w, kFonts);

    m_align = new QComboBox(this);
    m_align->setObjectName(QStringLiteral("align"));
    m_align->addItem(QStringLiteral("влево"), int(Qt::AlignLeft));
    m_align->addItem(QStringLiteral("по центру"), int(Qt::AlignHCenter));
    m_align->addItem(QStringLiteral("вправо"), int(Qt::AlignRight));
    m_sizing = new QComboBox(this);
    m_sizing->setObjectName(QStringLiteral("sizing"));
    m_sizing->addItems({QStringLiteral("постоянный"), QStringLiteral("ширина по тексту"),
                        QStringLiteral("высота растёт")});
    m_wrap = new QCheckBox(QStringLiteral("переносить по словам"), this);
    m_wrap->setObjectName(QStringLiteral("wrap"));
    connect(m_align, &QComboBox::currentIndexChanged, this, &PropertyPanel::edited);
    connect(m_sizing, &QComboBox::currentIndexChanged, this, &PropertyPanel::edited);
    connect(m_wrap, &QCheckBox::toggled, this, &PropertyPanel::edited);
    addRow(QStringLiteral("Выравнивание:"), m_align);
    addRow(QStringLiteral("Размер рамки:"), m_sizing);
    addRow(QString(), m_wrap);
    for (QWidget* w : {static_cast<QWidget*>(m_align), static_cast<QWidget*>(m_sizing),
                       static_cast<QWidget*>(m_wrap)})
        m_kinds.insert(w, kTexts);

    m_opaque = new QCheckBox(QStringLiteral("непрозрачный фон"), this);
    m_opaque->setObjectName(QStringLiteral("opaque"));
    m_background = new ColorButton(this);
    m_background->setObjectName(QStringLiteral("background"));
    connect(m_opaque, &QCheckBox::toggled, this, &PropertyPanel::edited);
    connect(m_background, &ColorButton::colorChanged, this, &PropertyPanel::edited);
    addRow(QString(), m_opaque);
    addRow(QStringLiteral("Фон:"), m_background);
    // Background rows are shown for every kind except rectangles and lines.
    for (QWidget* w : {static_cast<QWidget*>(m_opaque), static_cast<QWidget*>(m_background)})
        m_kinds.insert(w, {Kind::Text, Kind::Date, Kind::Picture, Kind::Barcode});

    m_filled = new QCheckBox(QStringLiteral("заливка"), this);
    m_filled->setObjectName(QStringLiteral("filled"));
    m_fill = new ColorButton(this);
    m_fill->setObjectName(QStringLiteral("fill"));
    connect(m_filled, &QCheckBox::toggled, this, &PropertyPanel::edited);
    connect(m_fill, &ColorButton::colorChanged, this, &PropertyPanel::edited);
    addRow(QString(), m_filled);
    addRow(QStringLiteral("Цвет заливки:"), m_fill);
    // Fill applies to rectangles only; lines have pen width and colour but no fill.
    m_kinds.insert(m_filled, {Kind::Rectangle});
    m_kinds.insert(m_fill, {Kind::Rectangle});

    m_penWidth = new QDoubleSpinBox(this);
    m_penWidth->setObjectName(QStringLiteral("penWidth"));
    m_penWidth->setRange(0, 50);
    m_penWidth->setDecimals(2);
    m_penWidth->setSingleStep(0.1);
    m_penWidth->setSuffix(QStringLiteral(" мм"));
    m_penWidth->setKeyboardTracking(false);
    m_penColor = new ColorButton(this);
    m_penColor->setObjectName(QStringLiteral("penColor"));
    m_rising = new QCheckBox(QStringLiteral("снизу вверх"), this);
    m_rising->setObjectName(QStringLiteral("rising"));
    connect(m_penWidth, &QDoubleSpinBox::valueChanged, this, &PropertyPanel::edited);
    connect(m_penColor, &ColorButton::colorChanged, this, &PropertyPanel::edited);
    connect(m_rising, &QCheckBox::toggled, this, &PropertyPanel::edited);
    addRow(QStringLiteral("Толщина линии:"), m_penWidth);
    addRow(QStringLiteral("Цвет линии:"), m_penColor);
    addRow(QString(), m_rising);
    m_kinds.insert(m_penWidth, {Kind::Rectangle, Kind::Line});
    m_kinds.insert(m_penColor, {Kind::Rectangle, Kind::Line});
    m_kinds.insert(m_rising, {Kind::Line});

    m_picture = new QPushButton(QStringLiteral("Загрузить рисунок…"), this);
    m_picture->setObjectName(QStringLiteral("loadPicture"));
    m_clearPicture = new QPushButton(QStringLiteral("Убрать рисунок"), this);
    m_clearPicture->setObjectName(QStringLiteral("clearPicture"));
    m_stretch = new QCheckBox(QStringLiteral("растянуть по рамке"), this);
    m_stretch->setObjectName(QStringLiteral("stretch"));
    connect(m_picture, &QPushButton::clicked, this, &PropertyPanel::loadPicture);
    // Clears both the embedded image and the file name, so the item paints its empty-picture
    // cross. It emits directly rather than through edited, and updates m_element so the next
    // edited builds on the cleared picture.
    connect(m_clearPicture, &QPushButton::clicked, this, [this] {
        m_element.picture = QImage();
        m_element.pictureFile.clear();
        Q_EMIT elementEdited(m_element);
    });
    connect(m_stretch, &QCheckBox::toggled, this, &PropertyPanel::edited);
    addRow(QString(), m_picture);
    addRow(QString(), m_clearPicture);
    addRow(QString(), m_stretch);
    for (QWidget* w : {static_cast<QWidget*>(m_picture), static_cast<QWidget*>(m_clearPicture),
                       static_cast<QWidget*>(m_stretch)})
        m_kinds.insert(w, {Kind::Picture});

    m_symbology = new QComboBox(this);
    m_symbology->setObjectName(QStringLiteral("symbology"));
    m_symbology->addItems(
        {QStringLiteral("Code 128"), QStringLiteral("EAN-13"), QStringLiteral("QR")});
    m_barcodeText = new QCheckBox(QStringLiteral("текст под штрихами"), this);
    m_barcodeText->setObjectName(QStringLiteral("barcodeText"));
    connect(m_symbology, &QComboBox::currentIndexChanged, this, &PropertyPanel::edited);
    connect(m_barcodeText, &QCheckBox::toggled, this, &PropertyPanel::edited);
    addRow(QStringLiteral("Вид штрихкода:"), m_symbology);
    addRow(QString(), m_barcodeText);
    m_kinds.insert(m_symbology, {Kind::Barcode});
    m_kinds.insert(m_barcodeText, {Kind::Barcode});

    // Returns an empty string when the user cancels, which loadPicture treats as doing nothing.
    m_chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Рисунок"), QString(),
                                            QStringLiteral("Рисунки (*.png *.jpg *.jpeg *.bmp)"));
    };
    // The panel starts with nothing selected and only the title shown.
    showElement(nullptr);
}

void PropertyPanel::addRow(const QString& label, QWidget* field)
{
    // An empty label gives a row spanning both columns.
    if (label.isEmpty())
        m_form->addRow(field);
    else
        m_form->addRow(label, field);
}

void PropertyPanel::showElement(const TemplateElement* element, int count)
{
    // m_loading stops edited from emitting while the setters below fire their change signals.
    m_loading = true;
    // Several selected elements, or none, show only a count or a nothing-selected title.
    m_hasElement = element && count == 1;
    for (int row = 1; row < m_form->rowCount(); ++row)
        m_form->setRowVisible(row, m_hasElement);
    if (!m_hasElement) {
        m_title->setText(count > 1 ? QStringLiteral("Выбрано элементов: %1").arg(count)
                                   : QStringLiteral("Ничего не выбрано"));
        m_loading = false;
        return;
    }
    m_element = *element;
    m_title->setText(kindTitle(element->kind));
    // Rows not in m_kinds (name, position and size) stay visible for every kind.
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it)
        m_form->setRowVisible(it.key(), it.value().contains(element->kind));
    m_name->setText(element->name);
    m_x->setValue(element->rect.x());
    m_y->setValue(element->rect.y());
    m_width->setValue(element->rect.width());
    m_height->setValue(element->rect.height());
    m_text->setPlainText(element->text);
    // The font box may show the nearest installed family instead; m_shownFamily records what it
    // showed so edited can tell a user choice from that substitution.
    m_family->setCurrentFont(QFont(element->font.family));
    m_shownFamily = m_family->currentFont().family();
    m_points->setValue(element->font.points);
    m_bold->setChecked(element->font.bold);
    m_italic->setChecked(element->font.italic);
    m_underline->setChecked(element->font.underline);
    m_color->setColor(element->color);
    // Only the horizontal alignment bits are matched; an unlisted value selects the first entry,
    // left.
    m_align->setCurrentIndex(
        std::max(0, m_align->findData(int(element->alignment & Qt::AlignHorizontal_Mask))));
    // The combo's entry order must match the Sizing enum's order, as the index is cast to and from
    // it; likewise for symbology below.
    m_sizing->setCurrentIndex(int(element->sizing));
    m_wrap->setChecked(element->wrap);
    m_opaque->setChecked(element->opaque);
    m_background->setColor(element->background);
    // An invalid fill colour means no fill; the colour button then shows black, which edited uses
    // only if the fill box gets checked.
    m_filled->setChecked(element->fill.isValid());
    m_fill->setColor(element->fill.isValid() ? element->fill : QColor(Qt::black));
    m_penWidth->setValue(element->penWidth);
    m_penColor->setColor(element->penColor);
    m_rising->setChecked(element->lineRising);
    m_stretch->setChecked(element->stretch);
    m_symbology->setCurrentIndex(int(element->symbology));
    m_barcodeText->setChecked(element->barcodeText);
    m_loading = false;
}

void PropertyPanel::edited()
{
    // Ignores signals raised while showElement loads widgets, and edits with no single element
    // shown.
    if (m_loading || !m_hasElement)
        return;
    TemplateElement e = m_element;
    e.name = m_name->text();
    e.rect = QRectF(m_x->value(), m_y->value(), m_width->value(), m_height->value());
    e.text = m_text->toPlainText();
    // The font box shows the nearest installed family; keep the named one unless changed.
    if (m_family->currentFont().family() != m_shownFamily)
        e.font.family = m_family->currentFont().family();
    e.font.points = m_points->value();
    e.font.bold = m_bold->isChecked();
    e.font.italic = m_italic->isChecked();
    e.font.underline = m_underline->isChecked();
    e.color = m_color->color();
    e.alignment = Qt::Alignment(m_align->currentData().toInt());
    e.sizing = TemplateElement::Sizing(m_sizing->currentIndex());
    e.wrap = m_wrap->isChecked();
    e.opaque = m_opaque->isChecked();
    e.background = m_background->color();
    // An unchecked fill is stored as an invalid colour, the same form showElement reads back.
    e.fill = m_filled->isChecked() ? m_fill->color() : QColor();
    e.penWidth = m_penWidth->value();
    e.penColor = m_penColor->color();
    e.lineRising = m_rising->isChecked();
    e.stretch = m_stretch->isChecked();
    e.symbology = TemplateElement::Symbology(m_symbology->currentIndex());
    e.barcodeText = m_barcodeText->isChecked();
    // Signals that change nothing, such as focus leaving unchanged text, emit no edit.
    if (e == m_element)
        return;
    m_element = e;
    Q_EMIT elementEdited(e);
}

void PropertyPanel::insertField()
{
    // The reference goes in at the text cursor; inserting does not take focus, so edited is called
    // to commit at once.
    m_text->insertPlainText(m_field->currentData().toString());
    edited();
}

void PropertyPanel::loadPicture()
{
    const QString fileName = m_chooser(this);
    if (fileName.isEmpty())
        return;
    QString reason;
    // On failure the image is null and the reason is shown to the user with the file name in
    // native separators.
    const QImage picture = PictureFile::read(fileName, &reason);
    if (picture.isNull()) {
        Prompter::instance().error(this, QStringLiteral("Рисунок «%1» не загружен: %2.")
                                             .arg(QDir::toNativeSeparators(fileName), reason));
        return;
    }
    // Embedded, so that the template carries its picture wherever it is copied.
    m_element.picture = picture;
    // The file name is cleared so only the embedded image is used.
    m_element.pictureFile.clear();
    Q_EMIT elementEdited(m_element);
}
