#pragma once

#include <QComboBox>

class Cursor;

// The group drop-down of a recipient: offers the names of the groups table as they stand
// now, and writes the chosen name into the recipient's group field. A group text that is not
// in the table shows an empty box and stays as it is until another group is chosen.
class GroupLookupBox : public QComboBox
{
    Q_OBJECT

public:
    GroupLookupBox(Cursor* recipients, Cursor* groups, QWidget* parent = nullptr);

    // Re-reads the group names and shows the recipient's group.
    void reloadGroups();
    void load();

    void showPopup() override;

private:
    void choose(int index);

    Cursor* m_recipients;
    Cursor* m_groups;
    bool m_loading = false;
};
