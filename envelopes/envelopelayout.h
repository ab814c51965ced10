#pragma once

#include "envelopes/envelopechoice.h"
#include "envelopes/envelopetype.h"
#include "report/fitproblems.h"
#include "report/report.h"
#include "report/reportdocument.h"
#include "report/reportlayouter.h"

#include <QObject>

#include <optional>

class ApplicationPrinter;
class Cursor;
class QWidget;
class ReportRowSource;

// One fixed envelope layout: a report of one envelope page per recipient row, with the
// recipient fields from "Klient" and the sender fields from the current row of "MyData".
class EnvelopeLayout : public QObject
{
    Q_OBJECT

public:
    explicit EnvelopeLayout(EnvelopeType type, QObject* parent = nullptr);

    EnvelopeType type() const { return m_type; }
    QString caption() const { return envelopeTypeName(m_type); }
    Report& report() { return m_report; }
    const Report& report() const { return m_report; }

    // Applies the hide colours and picks the logo ("zero.bmp" and relative logo names are
    // found in baseFolder; empty = the current folder). A logo file that cannot be read makes
    // it fail with a message naming the file; the layout must then not be printed.
    bool prepare(const EnvelopeChoice& choice, const QString& baseFolder,
                 const QString& senderLogoFile, QString* error);

    // Whose name or address does not fit its box on the prepared layout, and whose category
    // line the sender's name covers, laid out exactly as it prints (hidden texts are not
    // checked). The recipient cursor is left at its end.
    FitProblems checkFit(ReportRowSource& recipients, ReportRowSource& sender);
    FitProblems checkFit(Cursor& klient, Cursor& myData);

    // The smallest share of their size that texts which do not fit are shrunk to.
    static constexpr double kMinFontScale = 0.7;

    // One page per recipient row, from the first, in the rows' order; the sender is read at
    // its current row.
    ReportDocument document(ReportRowSource& recipients, ReportRowSource& sender);
    // The same over the shared cursors; the recipient cursor is left at its end.
    ReportDocument document(Cursor& klient, Cursor& myData);

    // Writes the envelopes straight to a PDF file, page by page: memory does not grow with
    // the number of recipients. The file appears only once it is complete.
    // With problems, the texts that do not fit are gathered as the pages are laid out, as
    // checkFit() finds them, instead of in a pass of their own; *problems is set once every
    // page has been laid out and stays unset when the file could not even be started.
    bool writePdf(Cursor& klient, Cursor& myData, const QString& fileName, QString* error,
                  std::optional<FitProblems>* problems = nullptr);
    // The same over any rows, such as a batch run's stream of marked recipients.
    bool writePdf(ReportRowSource& recipients, ReportRowSource& sender, const QString& fileName,
                  QString* error, std::optional<FitProblems>* problems = nullptr);

    bool print(Cursor& klient, Cursor& myData, ApplicationPrinter& printer, QWidget* parent,
               QString* error);
    void preview(Cursor& klient, Cursor& myData, ApplicationPrinter& printer, QWidget* parent);

private:
    void build();
    void layOut(ReportRowSource& recipients, ReportRowSource& sender,
                const ReportLayouter::PageSink& sink,
                const ReportLayouter::OverflowSink& overflow = {});
    QString categoryText(const QString& metZakaz) const;
    ReportLayouter::OverflowSink overflowSink(ReportRowSource& recipients, ReportRowSource& sender,
                                              FitProblems& problems) const;

    EnvelopeType m_type;
    Report m_report;
    ReportRowSource* m_recipients = nullptr; // the row being laid out, for the category hook
};
