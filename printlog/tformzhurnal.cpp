/*
 * A dialog that lists the print log between two dates and can export it or reprint a day's
 * register. Each change of date reads the log again into the model. A filter proxy over the model
 * does the search and sorting for the table, and the count label compares the filter's rows with
 * the model's. Export writes the rows in the order the view shows them into a copy of a workbook
 * template. Reprint takes the day of the current row, reads that day's registered items afresh,
 * asks for confirmation and prints the register.
 */
#include "printlog/tformzhurnal.h"

#include "data/dataerror.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "printlog/printlogexport.h"
#include "printlog/printlogfilter.h"
#include "printlog/printlogmodel.h"
#include "printlog/printlogquery.h"
#include "printlog/registerreprint.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Two-digit day and month with a four-digit year, the same format as the date edits.
QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// The register says what was sent; rows logged before the addressee was kept can only show
// the recipient as he is now, and the user is told so before printing, not on the form.
QString reprintQuestion(const QDate& day, const QList<PrintLogEntry>& items)
{
    QString text = QStringLiteral("Печатать реестр (форма 103) за %1: заказных отправлений %2?")
                       .arg(dayText(day))
                       .arg(items.size());
    // Only items whose addressee was not saved when sent are counted. A row with name, address and
    // index all blank counts as deleted; any other counts as current. Example: with 5 items, 2
    // saved, 2 with text and 1 blank, current is 2, deleted is 1, and the note says 3.
    int current = 0, deleted = 0;
    for (const PrintLogEntry& item : items) {
        if (item.addresseeAsSent)
            continue;
        if (item.name.isEmpty() && item.adres.isEmpty() && item.indexPost.isEmpty())
            ++deleted;
        else
            ++current;
    }
    // When every item kept its addressee, the plain question is asked with no note.
    if (current + deleted == 0)
        return text;
    text += QStringLiteral("\n\nДля %1 из них адрес на день отправки не сохранён (они записаны "
                           "в журнал прежней версией программы).")
                .arg(current + deleted);
    if (current > 0)
        text += QStringLiteral(" Получатели напечатаются с нынешними именем, адресом и индексом "
                               "(строк: %1).")
                    .arg(current);
    if (deleted > 0)
        text += QStringLiteral(" Получатели удалены из справочника: строки напечатаются с номером "
                               "и ШПИ, без адресата (строк: %1).")
                    .arg(deleted);
    return text;
}

} // namespace

// The log is read from the db folder under the base folder until `setDatabase()` is called. Today
// comes from the clock until `setToday()` replaces it.
TFormZhurnal::TFormZhurnal(const QString& baseFolder, TFormReestr& reestr,
                           ApplicationPrinter& printer, QWidget* parent)
    : QDialog(parent), m_baseFolder(baseFolder),
      m_database(QDir(baseFolder).filePath(QStringLiteral("db"))), m_reestr(reestr),
      m_printer(printer), m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("TFormZhurnal"));
    setWindowTitle(QStringLiteral("Журнал отправлений"));
    resize(980, 560);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchEdit"));
    m_search->setPlaceholderText(QStringLiteral("Поиск: получатель, адрес, ШПИ…"));
    m_search->setClearButtonEnabled(true);
    top->addWidget(new QLabel(QStringLiteral("С"), this));
    top->addWidget(m_from);
    top->addWidget(new QLabel(QStringLiteral("по"), this));
    top->addWidget(m_to);
    top->addSpacing(16);
    top->addWidget(m_search, 1);
    layout->addLayout(top);

    m_model = new PrintLogModel(this);
    m_filter = new PrintLogFilter(this);
    m_filter->setSourceModel(m_model);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setModel(m_filter);
    m_view->setSortingEnabled(true);
    // Starts sorted by date, oldest first. The user can re-sort by any column.
    m_view->sortByColumn(PrintLogModel::Date, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_view, 1);

    auto* bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLabel"));
    auto* exportButton = new QPushButton(QStringLiteral("Выгрузить в таблицу"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* reprint = new QPushButton(QStringLiteral("Реестр за день"), this);
    reprint->setObjectName(QStringLiteral("reprintButton"));
    reprint->setToolTip(
        QStringLiteral("Напечатать форму 103 для заказных отправлений дня выбранной строки"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(m_count, 1);
    bottom->addWidget(exportButton);
    bottom->addWidget(reprint);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Any date change reads the log again. The first dates set in `showEvent()` are blocked from
    // this and reloaded once there.
    connect(m_from, &QDateEdit::dateChanged, this, [this] { reload(); });
    connect(m_to, &QDateEdit::dateChanged, this, [this] { reload(); });
    // Searching only re-filters rows already read; it never queries again.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter->setSearchText(text);
        updateCount();
    });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { runGuarded(this, [this] { exportRows(); }); });
    connect(reprint, &QPushButton::clicked, this,
            [this] { runGuarded(this, [this] { reprintRegister(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { m_search->setFocus(); });
}

void TFormZhurnal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, keep the rows
    // as they are. Only a show by the application reloads.
    if (event->spontaneous())
        return;
    if (!m_shownOnce) {
        // The last month up to today; the user widens it as needed.
        m_shownOnce = true;
        // Blocking both edits avoids two reloads, one after each `setDate()`. The single guarded
        // reload below covers both.
        const QSignalBlocker blockFrom(m_from), blockTo(m_to);
        m_to->setDate(m_today());
        m_from->setDate(m_today().addMonths(-1));
    }
    runGuarded(this, [this] { reload(); });
}

void TFormZhurnal::reload()
{
    const QDate from = m_from->date(), to = m_to->date();
    // A reversed range empties the list and says so instead of querying.
    if (from > to) {
        m_model->setEntries({});
        m_count->setText(QStringLiteral("Начальная дата позже конечной"));
        return;
    }
    // A new query each time, so a database set since the last reload is used.
    m_model->setEntries(PrintLogQuery(m_database).read(from, to));
    updateCount();
}

void TFormZhurnal::updateCount()
{
    // Example: 40 rows read and 12 matching the search gives "Найдено: 12 из 40". With no search
    // both numbers match and only the total shows.
    const int shown = m_filter->rowCount(), total = m_model->rowCount();
    m_count->setText(shown == total ? QStringLiteral("Отправлений: %1").arg(total)
                                    : QStringLiteral("Найдено: %1 из %2").arg(shown).arg(total));
}

QString TFormZhurnal::defaultExportName() const
{
    // Falls back to the home folder when the system reports no documents folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Журнал отправлений %1 – %2.xlsx")
                                     .arg(dayText(m_from->date()), dayText(m_to->date())));
}

void TFormZhurnal::exportRows()
{
    QList<PrintLogEntry> rows;
    // Walks the filter's rows in view order and maps each one to its model entry. The workbook
    // therefore keeps the current search and sort.
    for (int row = 0; row < m_filter->rowCount(); ++row)
        rows.append(m_model->entry(m_filter->mapToSource(m_filter->index(row, 0)).row()));
    if (rows.isEmpty()) {
        Prompter::instance().information(this, QStringLiteral("Нет строк журнала для выгрузки."));
        return;
    }
    const QString suggested = defaultExportName();
    // A chooser set through `setSaveFileChooser()` replaces the file dialog. An empty answer
    // cancels the export.
    QString output =
        m_chooser
            ? m_chooser(this, suggested)
            : QFileDialog::getSaveFileName(this, QStringLiteral("Выгрузить журнал отправлений"),
                                           suggested, QStringLiteral("Книга Excel (*.xlsx)"));
    if (output.isEmpty())
        return;
    // Adds the extension only when missing, ignoring case: "log.XLSX" is kept as it is, while
    // "log" becomes "log.xlsx".
    if (!output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        output += QStringLiteral(".xlsx");
    QString error;
    // The workbook template is journal.xlsx in the base folder.
    const QString templatePath = QDir(m_baseFolder).filePath(QStringLiteral("journal.xlsx"));
    // The writer's message goes out as a DataError, and the file is not reported as written.
    if (!PrintLogExport::write(rows, templatePath, output, &error))
        throw DataError(error);
    Prompter::instance().information(this,
                                     QStringLiteral("Журнал выгружен в файл «%1» (строк: %2).")
                                         .arg(QDir::toNativeSeparators(output))
                                         .arg(rows.size()));
}

void TFormZhurnal::reprintRegister()
{
    // The view's index belongs to the filter, so it is mapped back to the model before the entry
    // is read.
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) {
        Prompter::instance().information(
            this, QStringLiteral("Выберите в журнале строку того дня, за который нужен реестр."));
        return;
    }
    const QDate day = m_model->entry(m_filter->mapToSource(current).row()).date;
    // Reads the whole day again, regardless of the search and date range, so registered items
    // hidden by the filter are printed too.
    const QList<PrintLogEntry> items = PrintLogQuery(m_database).registeredOn(day);
    if (items.isEmpty()) {
        Prompter::instance().information(
            this, QStringLiteral("За %1 в журнале нет заказных отправлений.").arg(dayText(day)));
        return;
    }
    if (!Prompter::instance().confirm(this, reprintQuestion(day, items)))
        return;
    Prompter::instance().information(this, QStringLiteral("Загрузите в лоток листы А4!"));
    QString error;
    // An empty error means the print was cancelled, so only a real failure is shown.
    if (!RegisterReprint::print(m_reestr, items, day, m_printer, this, &error) && !error.isEmpty())
        Prompter::instance().error(this, error);
}
