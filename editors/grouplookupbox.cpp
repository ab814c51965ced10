/*
 * Keeps a combo box of group names in step with two cursors: reloadGroups fills the items from the
 * groups table, load selects the item equal to the current recipient's group field, and choose
 * writes a picked name back. Recipient cursor signals re-run load, resets and row updates of the
 * groups re-run reloadGroups, and opening the popup reloads as well. m_loading is raised while the
 * items or the selection change from code, so choose ignores any activation during those changes.
 */
#include "editors/grouplookupbox.h"

#include "data/cursor.h"
#include "platform/guardedcommand.h"

namespace {
const QString kGroupField = QStringLiteral("Kateg");
const QString kNameField = QStringLiteral("Name");
} // namespace

GroupLookupBox::GroupLookupBox(Cursor* recipients, Cursor* groups, QWidget* parent)
    : QComboBox(parent), m_recipients(recipients), m_groups(groups)
{
    setEditable(false);
    setMaxVisibleItems(16);
    connect(this, &QComboBox::activated, this, &GroupLookupBox::choose);
    for (auto signal : {&Cursor::currentChanged, &Cursor::rowsReset, &Cursor::fieldChanged,
                        &Cursor::stateChanged})
        connect(m_recipients, signal, this, &GroupLookupBox::load);
    connect(m_groups, &Cursor::rowsReset, this, &GroupLookupBox::reloadGroups);
    connect(m_groups, &Cursor::rowUpdated, this, &GroupLookupBox::reloadGroups);
    reloadGroups();
}

void GroupLookupBox::reloadGroups()
{
    // Read by position so that the groups' own current row is left where it is.
    QStringList names;
    if (m_groups->isOpen()) {
        const int field = m_groups->fieldIndex(kNameField);
        const int count = m_groups->recordCount();
        names.reserve(count);
        for (int row = 0; row < count; ++row)
            names << m_groups->valueAt(row, field).toString();
    }
    m_loading = true;
    clear();
    addItems(names);
    m_loading = false;
    load();
}

void GroupLookupBox::load()
{
    // A closed recipients cursor gives an empty text; findText then returns -1 and the box shows
    // empty.
    const QString group = m_recipients->isOpen() ? m_recipients->text(kGroupField) : QString();
    m_loading = true;
    setCurrentIndex(findText(group, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_loading = false;
}

void GroupLookupBox::showPopup()
{
    reloadGroups();
    QComboBox::showPopup();
}

void GroupLookupBox::choose(int index)
{
    if (m_loading || index < 0)
        return;
    const QString name = itemText(index);
    runGuarded(this, [&] {
        // The field is written only when the name differs, so choosing the shown group leaves the
        // record untouched; runGuarded reports any failure.
        if (m_recipients->text(kGroupField) != name)
            m_recipients->setValue(kGroupField, name);
    });
    // Re-reads the stored value, so after a failed write the box shows the group the record still
    // has.
    load();
}
