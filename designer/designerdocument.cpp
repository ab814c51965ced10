/*
 * Holds the template under design, its selection, and an undo stack of whole-template snapshots.
 * change() pushes a SnapshotCommand carrying the template and selection from before and after the
 * edit. Pushing runs its redo, which calls apply. apply stores the content, keeps only the
 * selection indexes that exist, and emits changed so the views rebuild.
 */
#include "designer/designerdocument.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

class SnapshotCommand : public QUndoCommand
{
public:
    SnapshotCommand(DesignerDocument* document, ReportTemplate before, QList<int> selectionBefore,
                    ReportTemplate after, QList<int> selectionAfter, const QString& text)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)),
          m_after(std::move(after)), m_selectionBefore(std::move(selectionBefore)),
          m_selectionAfter(std::move(selectionAfter))
    {}
    void redo() override { m_document->apply(m_after, m_selectionAfter); }
    void undo() override { m_document->apply(m_before, m_selectionBefore); }

private:
    DesignerDocument* m_document;
    ReportTemplate m_before, m_after;
    QList<int> m_selectionBefore, m_selectionAfter;
};

} // namespace

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent), m_undo(new QUndoStack(this))
{}

void DesignerDocument::reset(const ReportTemplate& content)
{
    m_undo->clear();
    // Clearing the history and then setting it clean leaves isModified() false for the new
    // template.
    m_undo->setClean();
    apply(content, {});
}

void DesignerDocument::change(const ReportTemplate& after, const QString& text,
                              const QList<int>& selectionAfter)
{
    // When the content is unchanged, a new selection is still applied, but no undo entry is made.
    if (after == m_content) {
        if (selectionAfter != m_selection)
            apply(m_content, selectionAfter);
        return;
    }
    // QUndoStack::push runs redo at once, so this line also applies `after`.
    m_undo->push(new SnapshotCommand(this, m_content, m_selection, after, selectionAfter, text));
}

bool DesignerDocument::isModified() const
{
    return !m_undo->isClean();
}

void DesignerDocument::markSaved()
{
    m_undo->setClean();
}

void DesignerDocument::apply(const ReportTemplate& content, const QList<int>& selection)
{
    m_content = content;
    m_selection.clear();
    // Indexes outside the elements are dropped. For example, {2, 5} on a template with three
    // elements becomes {2}.
    for (int index : selection) {
        if (index >= 0 && index < m_content.elements.size())
            m_selection.append(index);
    }
    Q_EMIT changed(m_selection);
}
