#include "envelopes/printrun.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopeoutput.h"
#include "envelopes/postformprinter.h"
#include "envelopes/printlog.h"
#include "envelopes/tformvibor.h"
#include "platform/prompter.h"
#include "recipients/controlssuspension.h"
#include "tracking/shpiprinting.h"

#include <QComboBox>

namespace {

const QString kTrue = QStringLiteral("True");

// Takes the identifiers of a run off the reports however the run ends.
class ShpiRunEnd
{
public:
    explicit ShpiRunEnd(ShpiPrinting* shpi) : m_shpi(shpi) {}
    ~ShpiRunEnd()
    {
        if (m_shpi)
            m_shpi->finish();
    }
    ShpiRunEnd(const ShpiRunEnd&) = delete;
    ShpiRunEnd& operator=(const ShpiRunEnd&) = delete;

private:
    ShpiPrinting* m_shpi;
};

} // namespace

PrintRun::PrintRun(TDM& dm, TFormVibor& dialog, EnvelopeOutput& output,
                   const EnvelopeChoice& choice, Actions actions, QWidget* window)
    : m_dm(dm), m_dialog(dialog), m_output(output), m_choice(choice), m_actions(std::move(actions)),
      m_window(window), m_today([] { return QDate::currentDate(); })
{}

QString PrintRun::envelopeFilter()
{
    return QStringLiteral("MetPrint='True' or MetZakaz='True' or MetOpis='True'");
}
QString PrintRun::nothingMarkedMessage()
{
    return QStringLiteral("Для печати не отмечено ни одного получателя!");
}
QString PrintRun::envelopesQuestion()
{
    return QStringLiteral("Печать конверты отмеченные на печать ? ");
}
QString PrintRun::loadEnvelopesMessage(const QString& razmer, int count)
{
    return QStringLiteral("Загрузите конверты ") + razmer + QStringLiteral(" в количестве ") +
           QString::number(count) + QStringLiteral(" !");
}
QString PrintRun::formsQuestion()
{
    return QStringLiteral("Печатать почтовые формы ?");
}
QString PrintRun::loadSheetsMessage()
{
    return QStringLiteral("Загрузите листы А4 !");
}

void PrintRun::clearFilter()
{
    Cursor& klient = *m_dm.Klient();
    klient.setFilter(QString());
    klient.setFiltered(false);
}

bool PrintRun::anyPasses(const QString& filter)
{
    Cursor& klient = *m_dm.Klient();
    klient.setFilter(filter);
    klient.setFiltered(true);
    return !klient.isEmpty();
}

void PrintRun::sBitBtn5Click()
{
    Cursor& klient = *m_dm.Klient();
    Prompter& prompter = Prompter::instance();

    klient.refresh();
    if (m_actions.clearSearch)
        m_actions.clearSearch();
    if (!anyPasses(envelopeFilter())) {
        prompter.information(m_window, nothingMarkedMessage());
        clearFilter();
        return;
    }

    m_dialog.exec();
    if (m_dialog.Tag() == 0) {
        clearFilter();
        return;
    }
    // Marks removed in the dialog stay in view until the filter is evaluated anew.
    klient.setFiltered(true);
    if (klient.isEmpty()) {
        prompter.information(m_window, nothingMarkedMessage());
        clearFilter();
        return;
    }
    if (!prompter.confirm(m_window, envelopesQuestion())) {
        clearFilter();
        return;
    }
    prompter.information(m_window, loadEnvelopesMessage(m_choice.razmer, klient.recordCount()));
    m_dm.setTag(0); // the search texts no longer narrow the list

    // The log must be able to keep what it records beside its rows before anything is
    // issued or printed; a data error here stops the run with nothing spent.
    PrintLog::prepare(*m_dm.PrintDaY());
    const ShpiRunEnd shpiRunEnd(m_shpi);
    if (!assignIdentifiers())
        return;

    // Nothing is logged unless the envelopes went to the printer; the list stays narrowed.
    QString error;
    const EnvelopeOutput::Outcome outcome =
        m_output.print(m_choice, m_dialog.sComboBoxFR()->currentText(), m_window, &error);
    if (outcome == EnvelopeOutput::Outcome::Failed)
        prompter.error(m_window, error);
    if (outcome != EnvelopeOutput::Outcome::Printed)
        return;

    ShpiPrinting* shpi = m_shpi;
    PrintLog::append(
        klient, *m_dm.MyData(), *m_dm.PrintDaY(), m_choice.razmer, m_today(),
        [shpi](int kodKlient) { return shpi ? shpi->identifierOf(kodKlient) : QString(); });

    // The forms are due by the marks of all recipients, not only of those just printed.
    const bool valuable = anyPasses(QStringLiteral("MetOpis='True'"));
    const bool registered = anyPasses(QStringLiteral("MetZakaz='True'"));
    const bool notification = anyPasses(QStringLiteral("MetUvedomlenie='True'"));
    // The last of these filters goes too: left behind, the next change of a search box would
    // bring it back into force and empty the list, though the search narrows nothing now.
    // Every form below sets its own filter.
    clearFilter();
    klient.refresh();
    if (!valuable && !registered && !notification)
        return;
    if (!prompter.confirm(m_window, formsQuestion()))
        return;
    prompter.information(m_window, loadSheetsMessage());
    printPostForms(registered, notification, valuable);
}

bool PrintRun::printForm(bool (PostFormPrinter::*print)(QWidget*, QString*))
{
    QString error;
    if (!m_postForms) {
        Prompter::instance().error(
            m_window, QStringLiteral("Почтовые формы недоступны в этой сборке программы."));
        return false;
    }
    if ((m_postForms->*print)(m_window, &error))
        return true;
    if (!error.isEmpty())
        Prompter::instance().error(m_window, error);
    return false;
}

void PrintRun::printPostForms(bool registered, bool notification, bool valuable)
{
    // A form that fails stops the run: the marks it would have used up stay set.
    if (registered) {
        if (m_actions.clearSearch)
            m_actions.clearSearch();
        if (anyPasses(QStringLiteral("MetZakaz='True'"))) {
            if (!printForm(&PostFormPrinter::printRegister))
                return;
        } else {
            clearFilter();
        }
    }
    if (notification) {
        if (anyPasses(QStringLiteral("MetUvedomlenie='True'"))) {
            if (!printForm(&PostFormPrinter::printNotifications))
                return;
            clearFilter();
            clearNotificationMarks();
        } else {
            clearFilter();
        }
    }
    if (!valuable)
        return;
    if (anyPasses(QStringLiteral("MetOpis='True'"))) {
        if (!printForm(&PostFormPrinter::printInventory)) {
            clearFilter();
            return;
        }
    }
    clearFilter();
    if (m_actions.clearAllMarks)
        m_actions.clearAllMarks();
}

void PrintRun::clearNotificationMarks()
{
    // Emptied, not "False": the blank has been printed for this mark.
    Cursor& klient = *m_dm.Klient();
    const ControlsSuspension quiet(klient);
    for (klient.first(); !klient.eof(); klient.next()) {
        if (klient.text(QStringLiteral("MetUvedomlenie")) != kTrue)
            continue;
        klient.edit();
        klient.setValue(QStringLiteral("MetUvedomlenie"), QString());
        klient.post();
    }
}

bool PrintRun::assignIdentifiers()
{
    if (!m_choice.printShpi)
        return true;
    // Registered and valuable items are the ones the post office tracks.
    Cursor& klient = *m_dm.Klient();
    QList<int> items;
    {
        const ControlsSuspension quiet(klient);
        for (klient.first(); !klient.eof(); klient.next()) {
            if (klient.text(QStringLiteral("MetZakaz")) == kTrue ||
                klient.text(QStringLiteral("MetOpis")) == kTrue)
                items.append(klient.value(QStringLiteral("Kod")).toInt());
        }
    }
    if (items.isEmpty())
        return true;
    QString error;
    if (!m_shpi) {
        Prompter::instance().error(
            m_window,
            QStringLiteral("Печать с ШПИ недоступна в этой сборке программы. Снимите "
                           "отметку «Печатать ШПИ», чтобы печатать без идентификаторов."));
        return false;
    }
    if (!m_shpi->assign(items, m_today(), &error)) {
        Prompter::instance().error(m_window, error);
        return false;
    }
    const QString low = m_shpi->lowStockWarning();
    if (!low.isEmpty())
        Prompter::instance().information(m_window, low);
    return true;
}
