/*
 * Builds the form 103 register for logged items and sends it to the printer. `document()` hands
 * the register form three things: a row source over the items, a sender source with no rows, and
 * the logged day. For as long as the form builds the document, an identifier hook is installed on
 * it that returns each row's identifier from that same list. `print()` only passes the finished
 * document to the application printer.
 */
#include "printlog/registerreprint.h"

#include "postforms/postformshpiplaces.h"
#include "postforms/tformreestr.h"
#include "printing/applicationprinter.h"
#include "report/reportrowsource.h"
#include "tracking/shpimarks.h"

namespace {

// The logged items as the register's recipient rows. "Kod" is the row's place in the list,
// not the recipient's key: one recipient may have several items on one day, each with its
// own identifier.
class LoggedItemRows : public ReportRowSource
{
public:
    // Holds a reference to the list, not a copy, so the caller's list must outlive this source.
    explicit LoggedItemRows(const QList<PrintLogEntry>& items) : m_items(items) {}

    void first() override { m_row = 0; }
    bool eof() const override { return m_row >= m_items.size(); }
    void next() override { ++m_row; }
    QVariant value(const QString& field) const override
    {
        if (eof())
            return {};
        const PrintLogEntry& item = m_items.at(m_row);
        // Zero-based position: the first item gives 0 and the second gives 1. The identifier hook
        // in Marked looks up items by the same row number.
        if (field == QLatin1String("Kod"))
            return int(m_row);
        if (field == QLatin1String("Name"))
            return item.name;
        if (field == QLatin1String("Adres"))
            return item.adres;
        if (field == QLatin1String("IndexPost"))
            return item.indexPost;
        return {};
    }

private:
    const QList<PrintLogEntry>& m_items;
    qsizetype m_row = 0;
};

// Empty from the start, so the register gets no sender row.
class NoSender : public ReportRowSource
{
public:
    void first() override {}
    bool eof() const override { return true; }
    void next() override {}
    QVariant value(const QString&) const override { return {}; }
};

// The identifiers stay on the register only while it is laid out.
class Marked
{
public:
    Marked(TFormReestr& reestr, const QList<PrintLogEntry>& items) : m_reestr(reestr)
    {
        // The hook keeps a reference to items. A row outside the list gives an empty identifier
        // instead of throwing.
        ShpiMarks::install(PostFormShpiPlaces::registerPlace(reestr), [&items](int row) {
            return row >= 0 && row < items.size() ? items.at(row).shpi : QString();
        });
    }
    // Removal in the destructor means the hook, which refers to the caller's list, goes away even
    // if building the document throws.
    ~Marked() { ShpiMarks::remove(m_reestr.QRReestr()); }
    Marked(const Marked&) = delete;
    Marked& operator=(const Marked&) = delete;

private:
    TFormReestr& m_reestr;
};

} // namespace

ReportDocument RegisterReprint::document(TFormReestr& reestr, const QList<PrintLogEntry>& items,
                                         const QDate& day)
{
    // Declared first, so it is destroyed last. The hook stays installed until the returned
    // document has been built.
    const Marked marked(reestr, items);
    LoggedItemRows rows(items);
    NoSender sender;
    return reestr.document(rows, sender, day);
}

bool RegisterReprint::print(TFormReestr& reestr, const QList<PrintLogEntry>& items,
                            const QDate& day, ApplicationPrinter& printer, QWidget* parent,
                            QString* error)
{
    return printer.print(document(reestr, items, day), parent, error);
}
