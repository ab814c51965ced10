#pragma once

#include "templates/reporttemplate.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

class DesignerDocument;
class DesignerScene;
class ElementItem;
class PropertyPanel;
class QGraphicsView;
class QLabel;

// The visual designer of envelope templates (modal). The page in millimetres with rulers
// and a snapping grid; a palette of element kinds; move and resize with the mouse or the
// arrow keys (Shift: 1 mm steps, Ctrl: resize); multi-select, copy/paste, delete, z-order;
// a property panel; page setup; undo/redo; zoom; "Сохранить" and "Сохранить как".
// Closing with unsaved changes asks whether to save them.
class TemplateDesigner : public QDialog
{
    Q_OBJECT

public:
    // Asks for a file name to save under; empty cancels.
    using SaveAsChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

    TemplateDesigner(const QHash<QString, QStringList>& datasets, QWidget* parent = nullptr);
    ~TemplateDesigner() override;

    // Opens a template (fileName may be empty or name a file not yet written).
    void open(const ReportTemplate& content, const QString& fileName);

    const ReportTemplate& content() const;
    QString fileName() const { return m_fileName; }
    bool isModified() const;
    DesignerDocument* document() const { return m_document; }
    DesignerScene* scene() const { return m_scene; }
    QGraphicsView* view() const { return m_view; }
    PropertyPanel* propertyPanel() const { return m_panel; }
    double zoom() const { return m_zoom; }

    void setSaveAsChooser(SaveAsChooser chooser) { m_saveAs = std::move(chooser); }
    SaveAsChooser saveAsChooser() const { return m_saveAs; }

    // The commands, also reachable through the toolbar and keys.
    void addElement(TemplateElement::Kind kind);
    bool save();
    bool saveAs();
    void setZoom(double zoom);
    void select(const QList<int>& indexes);
    void moveSelection(double dx, double dy);   // mm
    void resizeSelection(double dw, double dh); // mm
    void deleteSelection();
    void copySelection();
    void paste();
    void bringToFront();
    void sendToBack();
    void pageSetup();

    // True when the dialog may close: nothing unsaved, or the user chose.
    bool maySave();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBars(class QVBoxLayout* layout);
    void rebuild(const QList<int>& selection);
    void selectionChanged();
    void geometryEdited();
    void elementEdited(const TemplateElement& element);
    void updateTitle();
    QString newName(TemplateElement::Kind kind) const;
    bool writeTo(const QString& fileName);

    QHash<QString, QStringList> m_datasets;
    DesignerDocument* m_document;
    DesignerScene* m_scene;
    QGraphicsView* m_view;
    PropertyPanel* m_panel;
    QLabel* m_zoomLabel;
    QString m_fileName;
    double m_zoom = 1.0;
    bool m_rebuilding = false;
    int m_pasteCount = 0;
    SaveAsChooser m_saveAs;
};
