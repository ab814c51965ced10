#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

// Every message box of the program goes through the Prompter, so that tests can answer
// them without a modal loop. The program installs a QMessageBox-backed one.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // A plain message with an OK button.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // A confirmation titled "Внимание" with a question icon; true when the user says Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The standard error box for a failure that stopped a command.
    virtual void error(QWidget* parent, const QString& text) = 0;

    static Prompter& instance();
    // Replaces the process-wide prompter (tests); nullptr restores the message boxes.
    static void setInstance(Prompter* prompter);
};

class MessageBoxPrompter : public Prompter
{
public:
    enum class Box
    {
        Plain,
        Question,
        Error
    };

    void information(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;

    // The box each call shows, built but not yet shown.
    static std::unique_ptr<QMessageBox> makeBox(Box kind, QWidget* parent, const QString& text);
};
