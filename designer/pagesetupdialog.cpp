/*
 * A dialog for a template's page: paper, orientation, width and height, four margins, data band
 * height and dataset. The constructor builds the widgets, fills them from the given template, and
 * only then connects the paper and orientation boxes to paperChanged, calling it once itself.
 * paperChanged enables the size fields only for a custom paper and otherwise writes the standard
 * size for the paper and orientation. apply copies the fields onto the passed template copy and
 * returns it, reducing margins that would leave less than 1 mm to print on.
 */
#include "designer/pagesetupdialog.h"

#include "templates/templatenames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPageSize>

namespace {

// A millimetre spin box with one decimal, the given range and an object name by which it can be
// found.
QDoubleSpinBox* millimetres(QWidget* parent, double min, double max, const char* name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(min, max);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" мм"));
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const ReportTemplate& report, const QStringList& datasets,
                                 QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Параметры страницы"));
    auto* form = new QFormLayout(this);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const QString& name : TemplateNames::paperNames())
        m_paper->addItem(name == QLatin1String("custom") ? QStringLiteral("Свой размер") : name,
                         name);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
    m_width = millimetres(this, 10, 2000, "width");
    m_height = millimetres(this, 10, 2000, "height");
    // Left, top, right, bottom: the same index order is used for m_margins when loading and in
    // apply.
    const char* marginNames[] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    for (int i = 0; i < 4; ++i)
        m_margins[i] = millimetres(this, 0, 500, marginNames[i]);
    m_bandHeight = millimetres(this, 1, 2000, "bandHeight");
    m_dataset = new QComboBox(this);
    m_dataset->setObjectName(QStringLiteral("dataset"));
    m_dataset->addItems(datasets);

    form->addRow(QStringLiteral("Бумага:"), m_paper);
    form->addRow(QStringLiteral("Ориентация:"), m_orientation);
    form->addRow(QStringLiteral("Ширина:"), m_width);
    form->addRow(QStringLiteral("Высота:"), m_height);
    form->addRow(QStringLiteral("Поле слева:"), m_margins[0]);
    form->addRow(QStringLiteral("Поле сверху:"), m_margins[1]);
    form->addRow(QStringLiteral("Поле справа:"), m_margins[2]);
    form->addRow(QStringLiteral("Поле снизу:"), m_margins[3]);
    form->addRow(QStringLiteral("Высота области данных:"), m_bandHeight);
    form->addRow(QStringLiteral("Набор данных:"), m_dataset);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const TemplatePage& page = report.page;
    // findData gives -1 for a paper name not in the list; std::max then selects the first entry.
    m_paper->setCurrentIndex(std::max(0, m_paper->findData(page.paper)));
    // Index 1 is landscape here, in paperChanged and in apply.
    m_orientation->setCurrentIndex(page.landscape ? 1 : 0);
    // For a named paper these stored sizes are overwritten by the paperChanged call at the end.
    m_width->setValue(page.size.width());
    m_height->setValue(page.size.height());
    m_margins[0]->setValue(page.margins.left());
    m_margins[1]->setValue(page.margins.top());
    m_margins[2]->setValue(page.margins.right());
    m_margins[3]->setValue(page.margins.bottom());
    m_bandHeight->setValue(report.bandHeight);
    // If the template's dataset is not in the list, setCurrentText leaves the current entry
    // selected, and apply would store that entry.
    m_dataset->setCurrentText(report.dataset);
    // Connected after loading so the initial setCurrentIndex calls do not run paperChanged half
    // way through.
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChanged);
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &PageSetupDialog::paperChanged);
    paperChanged();
}

void PageSetupDialog::paperChanged()
{
    // A paper name that TemplateNames maps to QPageSize::Custom keeps the user's width and height.
    const QPageSize::PageSizeId id = TemplateNames::paperId(m_paper->currentData().toString());
    const bool custom = id == QPageSize::Custom;
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
    if (custom)
        return;
    // Example: A4 is 210 × 297 mm; with landscape selected the sizes swap to 297 × 210.
    QSizeF size = QPageSize(id).size(QPageSize::Millimeter);
    if (m_orientation->currentIndex() == 1)
        size.transpose();
    m_width->setValue(size.width());
    m_height->setValue(size.height());
}

ReportTemplate PageSetupDialog::apply(ReportTemplate report) const
{
    report.page.paper = m_paper->currentData().toString();
    report.page.landscape = m_orientation->currentIndex() == 1;
    report.page.size = QSizeF(m_width->value(), m_height->value());
    // Margins that leave no room to print are cut back to leave 1 mm.
    double left = m_margins[0]->value(), right = m_margins[2]->value();
    double top = m_margins[1]->value(), bottom = m_margins[3]->value();
    // Example: width 100 with left 60 and right 50 gives 110 > 99, so both margins become 49.5.
    // The 10 mm minimum page size keeps the halved value positive.
    if (left + right > report.page.size.width() - 1)
        left = right = std::max(0.0, (report.page.size.width() - 1) / 2);
    if (top + bottom > report.page.size.height() - 1)
        top = bottom = std::max(0.0, (report.page.size.height() - 1) / 2);
    report.page.margins = QMarginsF(left, top, right, bottom);
    report.bandHeight = m_bandHeight->value();
    report.dataset = m_dataset->currentText();
    return report;
}
