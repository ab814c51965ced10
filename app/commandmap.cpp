/*
 * Keeps, for each handler name, the actions that raise it, its body and an optional precondition.
 * Actions start disabled unless the body already exists, and wire() enables them later, so add and
 * wire work in either order. Triggering any action calls run(), which checks the condition and
 * then runs a copy of the body through runGuarded, with the window as parent.
 */
#include "app/commandmap.h"

#include "platform/guardedcommand.h"

#include <QAction>
#include <QWidget>

#include <stdexcept>

CommandMap::CommandMap(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("CommandMap"));
}

QAction* CommandMap::add(const QString& handler, const QString& objectName, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(objectName);
    action->setEnabled(m_bodies.contains(handler));
    connect(action, &QAction::triggered, this, [this, handler] { run(handler); });
    m_actions[handler].append(action);
    return action;
}

QAction* CommandMap::action(const QString& objectName) const
{
    // Actions are the map's direct children, so only those made by add() are found here; an object
    // name used twice returns one of them.
    return findChild<QAction*>(objectName, Qt::FindDirectChildrenOnly);
}

void CommandMap::wire(const QString& handler, std::function<void()> body)
{
    requireKnown(handler);
    m_bodies.insert(handler, std::move(body));
    for (QAction* action : m_actions.value(handler))
        action->setEnabled(true);
}

void CommandMap::setCondition(const QString& handler, std::function<bool()> condition)
{
    requireKnown(handler);
    m_conditions.insert(handler, std::move(condition));
}

void CommandMap::requireKnown(const QString& handler) const
{
    // A misspelt handler would otherwise leave its menu entries disabled without a word.
    if (!m_actions.contains(handler))
        throw std::invalid_argument("CommandMap: no action raises the handler " +
                                    handler.toStdString());
}

bool CommandMap::run(const QString& handler)
{
    const auto body = m_bodies.constFind(handler);
    if (body == m_bodies.constEnd())
        return false;
    const auto condition = m_conditions.constFind(handler);
    // A handler with no condition always runs; a condition returning false stops it before the
    // body, with no message.
    if (condition != m_conditions.constEnd() && !(*condition)())
        return false;
    // A copy: the body may rewire the map while it runs.
    const std::function<void()> command = *body;
    return runGuarded(m_window, command);
}
