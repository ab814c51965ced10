#include "platform/prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace {
Prompter* g_prompter = nullptr;
}

Prompter& Prompter::instance()
{
    static MessageBoxPrompter messageBoxes;
    return g_prompter ? *g_prompter : messageBoxes;
}

void Prompter::setInstance(Prompter* prompter)
{
    g_prompter = prompter;
}

void MessageBoxPrompter::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

bool MessageBoxPrompter::confirm(QWidget* parent, const QString& text)
{
    return QMessageBox::question(parent, QStringLiteral("Внимание"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompter::error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}
