#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableView;
class ShpiRangeModel;
class ShpiStore;

// "Идентификаторы ШПИ": the ranges of postal identifiers the post office handed out, how
// many remain, and adding a range by its first identifier and a count or its first and last
// identifiers. Every identifier typed is checked (length, digits, check digit) before
// anything is stored; a low stock is shown in red and said once when the window opens.
class TFormShpi : public QDialog
{
    Q_OBJECT

public:
    TFormShpi(ShpiStore& store, int lowStock, QWidget* parent = nullptr);

    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    void reload();
    void addRange();          // "Добавить"
    void removeUnusedRange(); // "Удалить"

    ShpiRangeModel* model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateCountMode();

    ShpiStore& m_store;
    int m_lowStock;
    std::function<QDate()> m_today;
    ShpiRangeModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_remaining = nullptr;
    QLineEdit* m_first = nullptr;
    QRadioButton* m_byCount = nullptr;
    QRadioButton* m_byLast = nullptr;
    QSpinBox* m_count = nullptr;
    QLineEdit* m_last = nullptr;
};
