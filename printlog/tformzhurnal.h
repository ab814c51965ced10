#pragma once

#include "data/database.h"

#include <QDate>
#include <QDialog>

#include <functional>

class ApplicationPrinter;
class PrintLogFilter;
class PrintLogModel;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class TFormReestr;

// "Журнал отправлений": the print log between two days with recipient, envelope type, item
// kind, sender and identifier; a search over every column, sorting by any column, export of
// the rows in view to a workbook and the register (form 103) printed again for the
// registered items of the day of the current row.
class TFormZhurnal : public QDialog
{
    Q_OBJECT

public:
    // Asks where to save the export; empty cancels.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    TFormZhurnal(const QString& baseFolder, TFormReestr& reestr, ApplicationPrinter& printer,
                 QWidget* parent = nullptr);

    // Where the log is read; the tables of the base folder's db folder until set.
    void setDatabase(const Database& database) { m_database = database; }
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooser = std::move(chooser); }

    void reload();
    void exportRows();      // "Выгрузить"
    void reprintRegister(); // "Реестр за день"

    PrintLogModel* model() const { return m_model; }
    PrintLogFilter* filter() const { return m_filter; }
    QTableView* view() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateCount();
    QString defaultExportName() const;

    QString m_baseFolder;
    Database m_database;
    TFormReestr& m_reestr;
    ApplicationPrinter& m_printer;
    std::function<QDate()> m_today;
    SaveFileChooser m_chooser;
    PrintLogModel* m_model = nullptr;
    PrintLogFilter* m_filter = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_count = nullptr;
    bool m_shownOnce = false;
};
