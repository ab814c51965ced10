#pragma once

#include "templates/reporttemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;

// The page of a template: paper, orientation, size, margins, and the data band's height
// and dataset.
class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    PageSetupDialog(const ReportTemplate& report, const QStringList& datasets,
                    QWidget* parent = nullptr);

    // The template with the page, band and dataset as set in the dialog.
    ReportTemplate apply(ReportTemplate report) const;

private:
    void paperChanged();

    QComboBox* m_paper;
    QComboBox* m_orientation;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QDoubleSpinBox* m_margins[4];
    QDoubleSpinBox* m_bandHeight;
    QComboBox* m_dataset;
};
