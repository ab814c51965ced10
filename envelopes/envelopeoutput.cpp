/*
 * Routes the user's envelope choice either to one of four fixed layouts or, when the size name
 * matches none of them, to the designer templates. Each fixed layout is prepared with the hide
 * options and the sender's logo right before it is used for a preview, a print or a fit check.
 * Recipients come from the shared Klient cursor, and the sender from MyData's current row.
 */
#include "envelopes/envelopeoutput.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "envelopes/templateenvelopes.h"
#include "envelopes/tformview.h"
#include "envelopes/tformviewc4.h"
#include "envelopes/tformviewc5.h"
#include "envelopes/tformviewdl.h"
#include "report/fitproblems.h"

#include <QDir>
#include <QGuiApplication>

EnvelopeOutput::EnvelopeOutput(TDM& dm, ApplicationPrinter& printer, const QString& baseFolder)
    : m_dm(dm), m_printer(printer), m_baseFolder(baseFolder)
{
    // Slots are indexed by int(EnvelopeType): C6, DL, C5 and C4 are 0 to 3. This fills all four
    // entries, so layout() can dereference any of them without a check.
    m_layouts[int(EnvelopeType::C6)] = std::make_unique<TFormView>();
    m_layouts[int(EnvelopeType::DL)] = std::make_unique<TFormViewDL>();
    m_layouts[int(EnvelopeType::C5)] = std::make_unique<TFormViewC5>();
    m_layouts[int(EnvelopeType::C4)] = std::make_unique<TFormViewC4>();
}

EnvelopeOutput::~EnvelopeOutput() = default;

QString EnvelopeOutput::templatePath(const QString& templateName) const
{
    // For example, "C:/env" and "a.frx" give "C:/env/a.frx". An empty name leaves a path that ends
    // in '/'.
    return QDir(m_baseFolder).path() + QLatin1Char('/') + templateName;
}

bool EnvelopeOutput::prepare(EnvelopeLayout& layout, const EnvelopeChoice& choice, QString* error)
{
    Cursor& myData = *m_dm.MyData();
    // With MyData closed or without rows the logo name is empty, and the layout is left to decide
    // on its own.
    const QString logoFile =
        myData.isOpen() && !myData.isEmpty() ? myData.text(QStringLiteral("logofile")) : QString();
    return layout.prepare(choice, m_baseFolder, logoFile, error);
}

bool EnvelopeOutput::requireTemplates(QString* error) const
{
    if (m_templates)
        return true;
    *error = QStringLiteral("Шаблоны конвертов недоступны в этой сборке программы.");
    return false;
}

bool EnvelopeOutput::preview(const EnvelopeChoice& choice, const QString& templateName,
                             QWidget* parent, QString* error)
{
    EnvelopeType type;
    if (!envelopeTypeFromName(choice.razmer, &type)) {
        if (!requireTemplates(error))
            return false;
        m_templates->show(parent, templatePath(templateName));
        return true;
    }
    EnvelopeLayout& chosen = layout(type);
    if (!prepare(chosen, choice, error))
        return false;
    chosen.preview(*m_dm.Klient(), *m_dm.MyData(), m_printer, parent);
    return true;
}

EnvelopeOutput::Outcome EnvelopeOutput::print(const EnvelopeChoice& choice,
                                              const QString& templateName, QWidget* parent,
                                              QString* error)
{
    // Cleared first, so that an empty error after a failed print means the user cancelled (see the
    // last return).
    error->clear();
    EnvelopeType type;
    if (!envelopeTypeFromName(choice.razmer, &type)) {
        if (!requireTemplates(error))
            return Outcome::Failed;
        m_templates->show(parent, templatePath(templateName));
        return Outcome::Printed;
    }
    EnvelopeLayout& chosen = layout(type);
    if (!prepare(chosen, choice, error))
        return Outcome::Failed;
    if (chosen.print(*m_dm.Klient(), *m_dm.MyData(), m_printer, parent, error))
        return Outcome::Printed;
    return error->isEmpty() ? Outcome::Cancelled : Outcome::Failed;
}

bool EnvelopeOutput::confirmFit(EnvelopeChoice& choice, QWidget* parent)
{
    // Reset on entry, so a shrink chosen in an earlier run never carries over. Every early return
    // leaves it false.
    choice.shrinkToFit = false;
    EnvelopeType type;
    if (!envelopeTypeFromName(choice.razmer, &type))
        return true;
    EnvelopeLayout& chosen = layout(type);
    QString error;
    if (!prepare(chosen, choice, &error))
        return true;
    Cursor& klient = *m_dm.Klient();
    // Marks removed in the envelope dialog leave the list only when the filter is evaluated
    // anew: those recipients get no envelope and are not checked.
    if (klient.filtered())
        klient.setFiltered(true);
    // Saved because checkFit leaves the recipient cursor past its last row.
    const int position = klient.recNo();
    // Every envelope is laid out once more: a long run takes a moment.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FitProblems problems;
    // If checkFit throws, the wait cursor is restored before rethrowing, so it never stays stuck.
    try {
        problems = chosen.checkFit(klient, *m_dm.MyData());
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // After the refiltering the saved number may be -1 or beyond the new count, and then the
    // cursor is not moved.
    if (position >= 0 && position < klient.recordCount())
        klient.moveTo(position); // the dialog's list keeps its current recipient
    if (problems.isEmpty())
        return true;
    // The title reads, for example, "конвертах C5".
    switch (m_fitChooser(problems, QStringLiteral("конвертах ") + choice.razmer, parent)) {
    case FitCheckDialog::Decision::GoBack:
        return false;
    case FitCheckDialog::Decision::PrintAsIs:
        return true;
    case FitCheckDialog::Decision::PrintSmaller:
        choice.shrinkToFit = true;
        return true;
    }
    // Any decision not listed above goes ahead with the print.
    return true;
}

bool EnvelopeOutput::design(const QString& templateName, QWidget* parent, QString* error)
{
    if (!requireTemplates(error))
        return false;
    m_templates->design(parent, templatePath(templateName));
    return true;
}
