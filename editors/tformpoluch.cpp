/*
 * Edits the current row of the recipients cursor in place. The fields are bound to its Name,
 * IndexPost, Adres and Prm columns, a lookup box fills the group from the categories cursor, and a
 * button opens the groups dialog and reloads that list. Saving refreshes the cursor under
 * runGuarded and accepts only if that succeeds; on failure the text typed before the attempt is
 * put back as a pending edit. Every way of closing passes through done, which calls FormClose to
 * cancel whatever insert or edit the cursor still holds.
 */
#include "editors/tformpoluch.h"

#include "controls/dialoglook.h"
#include "controls/fieldbinding.h"
#include "data/cursor.h"
#include "editors/grouplookupbox.h"
#include "editors/tformkateg.h"
#include "platform/guardedcommand.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// Left edge shared by every label and field.
constexpr int kLeft = 24;
// Width of the full-width memos; the groups button is placed against its right end.
constexpr int kWide = 305;

// What was typed into an existing row. A store that fails (a full disk) makes the cursor
// show the row as the file holds it; the typed text is put back, pending, so that it can be
// saved again or dropped with the close box, as a new row that failed to store stays.
class TypedEdit
{
public:
    // Captures only when the cursor is in Edit state. For an insert or a browsing cursor m_values
    // stays empty, so restore later does nothing.
    explicit TypedEdit(const Cursor& klient)
    {
        if (klient.state() != Cursor::State::Edit)
            return;
        // The key lets restore recognise the same row after the failed store.
        m_key = klient.value(QStringLiteral("Kod"));
        for (const QString& field : fields())
            m_values.append(klient.value(field));
    }

    // Runs after a failed save. It needs a dropped edit (Browse state), a non-empty cursor and the
    // same Kod as captured; otherwise the typed text is discarded.
    void restore(Cursor& klient) const
    {
        // Only onto the same row, and only when the edit was dropped.
        if (m_values.isEmpty() || klient.state() != Cursor::State::Browse || klient.isEmpty() ||
            klient.value(QStringLiteral("Kod")) != m_key)
            return;
        // Re-enters edit mode first, so the values go back as a pending change rather than being
        // stored.
        klient.edit();
        // The index i pairs each value with its field because both follow the order of fields().
        for (qsizetype i = 0; i < fields().size(); ++i)
            klient.setValue(fields().at(i), m_values.at(i));
    }

private:
    // A single static list fixes the order in which values are captured and written back.
    static const QStringList& fields()
    {
        static const QStringList edited = {QStringLiteral("Name"), QStringLiteral("IndexPost"),
                                           QStringLiteral("Adres"), QStringLiteral("Kateg"),
                                           QStringLiteral("Prm")};
        return edited;
    }

    QVariant m_key;
    QVariantList m_values;
};
} // namespace

// Builds the controls at fixed positions; each one is bound directly to a column of the klient
// cursor.
TFormPoluch::TFormPoluch(Cursor* klient, Cursor* kateg, TFormKateg* groups, QWidget* parent)
    : QDialog(parent), m_klient(klient), m_groups(groups)
{
    setObjectName(QStringLiteral("FormPoluch"));
    setWindowTitle(QStringLiteral("Получатель"));
    // Fixed client size of 349 by 414.
    DialogLook::makeFixedDialog(this, 349, 414);
    DialogLook::fillBackground(this, DialogLook::kBackground);

    DialogLook::label(this, QStringLiteral("Получатель (Ф.И.О.)"), kLeft, 12);
    m_name =
        FieldBinding::memo(this, klient, QStringLiteral("Name"), QStringLiteral("sDBMemoName"));
    m_name->setGeometry(kLeft, 28, kWide, 49);

    DialogLook::label(this, QStringLiteral("Группа"), kLeft, 86);
    // The lookup reads its choices from kateg and writes the chosen group into the klient row.
    m_group = new GroupLookupBox(klient, kateg, this);
    m_group->setObjectName(QStringLiteral("sDBLookupComboBoxKateg"));
    m_group->setGeometry(kLeft, 102, 278, 21);
    auto* groupsButton = new QToolButton(this);
    groupsButton->setObjectName(QStringLiteral("sButton1"));
    // Right-aligned with the memos: 24 + 305 − 19 = 310, and 310 + 19 = 329 = 24 + 305.
    groupsButton->setGeometry(kLeft + kWide - 19, 102, 19, 21);
    groupsButton->setText(QStringLiteral("…"));
    groupsButton->setToolTip(QStringLiteral("Группа справочник"));
    groupsButton->setAccessibleName(QStringLiteral("Группа справочник"));
    connect(groupsButton, &QToolButton::clicked, this, &TFormPoluch::sButton1Click);

    DialogLook::label(this, QStringLiteral("Индекс"), kLeft, 132);
    m_index = FieldBinding::line(this, klient, QStringLiteral("IndexPost"),
                                 QStringLiteral("sDBEditIndex"), 6);
    m_index->setGeometry(kLeft, 148, 82, 21);

    DialogLook::label(this, QStringLiteral("Адрес"), kLeft, 178);
    m_adres =
        FieldBinding::memo(this, klient, QStringLiteral("Adres"), QStringLiteral("sDBMemoAdres"));
    m_adres->setGeometry(kLeft, 194, kWide, 49);

    DialogLook::label(this, QStringLiteral("Примечание"), kLeft, 252);
    m_prm = FieldBinding::memo(this, klient, QStringLiteral("Prm"), QStringLiteral("sDBMemoPrm"));
    m_prm->setGeometry(kLeft, 268, kWide, 49);

    auto* save =
        DialogLook::pictureButton(this, QStringLiteral("sButton4"), QStringLiteral("save.svg"),
                                  QStringLiteral("сохранить и выйти"), 289, 358);
    connect(save, &QToolButton::clicked, this, &TFormPoluch::sButton4Click);

    // Tab order starts at the index field, which showEvent also focuses, even though Name sits
    // above it.
    setTabOrder(m_index, m_name);
    setTabOrder(m_name, m_adres);
    setTabOrder(m_adres, m_prm);
    setTabOrder(m_prm, m_group);
    setTabOrder(m_group, groupsButton);
    setTabOrder(groupsButton, save);
}

// Reloads the groups on every show, so groups changed since the last opening appear. It then
// selects the whole index so that typing replaces it.
void TFormPoluch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DialogLook::centreOnScreen(this);
    m_group->reloadGroups();
    m_index->setFocus();
    m_index->selectAll();
}

void TFormPoluch::sButton4Click()
{
    // Taken before the refresh, because a failed store leaves the cursor showing the row as the
    // file holds it.
    const TypedEdit typed(*m_klient);
    // Refreshing stores a changed or new row and drops an untouched edit.
    if (runGuarded(this, [this] { m_klient->refresh(); }))
        accept();
    else
        typed.restore(*m_klient);
}

// The list is reloaded even when there is no groups dialog to open.
void TFormPoluch::sButton1Click()
{
    if (m_groups)
        m_groups->exec();
    m_group->reloadGroups();
}

// Drops any insert or edit still pending on the shared recipients cursor.
void TFormPoluch::FormClose()
{
    m_klient->cancel();
}

// Accept, reject, Escape and the close box all end up here, so FormClose runs before the dialog
// closes in every case.
void TFormPoluch::done(int result)
{
    FormClose();
    QDialog::done(result);
}
