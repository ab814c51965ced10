#pragma once

#include "templates/reporttemplate.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

class ColorButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Every property of the selected element; each change is reported as the whole edited
// element. A field picker lists the fields of both datasets and inserts a reference.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyPanel(const QHash<QString, QStringList>& datasets, QWidget* parent = nullptr);

    // Shows the element (nullptr: nothing selected; several: `count` > 1, geometry hidden).
    void showElement(const TemplateElement* element, int count = 1);

    // Takes over an edit still open in a field (typed text not yet left).
    void commitPending() { edited(); }

    // Asks for a picture file; tests replace it.
    using PictureChooser = std::function<QString(QWidget* parent)>;
    void setPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }

Q_SIGNALS:
    void elementEdited(const TemplateElement& element);

private:
    void edited();
    void insertField();
    void loadPicture();
    void addRow(const QString& label, QWidget* field);
    QDoubleSpinBox* millimetres(const char* name, double min);

    TemplateElement m_element;
    bool m_hasElement = false;
    bool m_loading = false;
    QString m_shownFamily; // what the font box showed for the element's family
    PictureChooser m_chooser;
    QFormLayout* m_form;
    QLabel* m_title;
    QLineEdit* m_name;
    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QPlainTextEdit* m_text;
    QComboBox* m_field;
    QPushButton* m_insertField;
    QFontComboBox* m_family;
    QDoubleSpinBox* m_points;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    ColorButton* m_color;
    QComboBox* m_align;
    QComboBox* m_sizing;
    QCheckBox* m_wrap;
    QCheckBox* m_opaque;
    ColorButton* m_background;
    QCheckBox* m_filled;
    ColorButton* m_fill;
    QDoubleSpinBox* m_penWidth;
    ColorButton* m_penColor;
    QCheckBox* m_rising;
    QPushButton* m_picture;
    QPushButton* m_clearPicture;
    QCheckBox* m_stretch;
    QComboBox* m_symbology;
    QCheckBox* m_barcodeText;
    QHash<QWidget*, QList<TemplateElement::Kind>> m_kinds; // rows shown only for these kinds
};
