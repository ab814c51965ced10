#pragma once

#include "templates/reporttemplate.h"

#include <QList>
#include <QObject>
#include <QString>

class QUndoStack;

// The template being designed and its undo history. Every edit replaces the whole template
// (templates are small and pictures are shared, not copied), so each edit kind undoes the
// same way; the selection before and after travels with the edit.
class DesignerDocument : public QObject
{
    Q_OBJECT

public:
    explicit DesignerDocument(QObject* parent = nullptr);

    const ReportTemplate& content() const { return m_content; }
    QUndoStack* undoStack() const { return m_undo; }

    // Starts afresh on a template: no history, nothing modified.
    void reset(const ReportTemplate& content);
    // Records an edit; nothing happens when `after` equals the content.
    void change(const ReportTemplate& after, const QString& text, const QList<int>& selectionAfter);

    const QList<int>& selection() const { return m_selection; }
    void setSelection(const QList<int>& selection) { m_selection = selection; }

    bool isModified() const;
    void markSaved();

    // Used by the undo commands.
    void apply(const ReportTemplate& content, const QList<int>& selection);

Q_SIGNALS:
    // The content changed; the views rebuild and select `selection`.
    void changed(const QList<int>& selection);

private:
    ReportTemplate m_content;
    QList<int> m_selection;
    QUndoStack* m_undo;
};
