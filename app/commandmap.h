#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

// Every command of the main window, keyed by the handler that carries it out
// ("sBitBtn5Click", "N35Click", ...). A handler may be raised by several actions (a
// toolbar picture and a menu entry, two menus); all of them stay disabled until the
// handler is wired, so nothing offers a command that does not exist yet.
//
// Wiring a dialog in: commandMap()->wire(QStringLiteral("N27Click"), [dialog] { dialog->exec(); });
// The body runs guarded: a data-layer error it throws is shown in the standard error box.
class CommandMap : public QObject
{
    Q_OBJECT

public:
    explicit CommandMap(QWidget* window);

    // Creates an action raising `handler`; objectName names the control or menu entry.
    QAction* add(const QString& handler, const QString& objectName, const QString& text);

    QList<QAction*> actions(const QString& handler) const { return m_actions.value(handler); }
    QAction* action(const QString& objectName) const;
    QStringList handlers() const { return m_actions.keys(); }

    // Gives the handler its body and enables every action that raises it. A handler that no
    // action raises is a programming error: std::invalid_argument.
    void wire(const QString& handler, std::function<void()> body);
    bool isWired(const QString& handler) const { return m_bodies.contains(handler); }
    // A precondition checked before the body runs (for example "there is a current row").
    void setCondition(const QString& handler, std::function<bool()> condition);

    // Runs the handler as any of its actions would; false when it is not wired, its
    // condition does not hold or its body failed.
    bool run(const QString& handler);

private:
    void requireKnown(const QString& handler) const;

    QWidget* m_window;
    QHash<QString, QList<QAction*>> m_actions;
    QHash<QString, std::function<void()>> m_bodies;
    QHash<QString, std::function<bool()>> m_conditions;
};
