#pragma once

#include "envelopes/printlog.h"

#include <QDate>

#include <functional>

class EnvelopeOutput;
class PostFormPrinter;
class QWidget;
class ShpiPrinting;
class TDM;
class TFormVibor;
struct EnvelopeChoice;

// The main window's "Печать": narrows the recipient list to those marked for an envelope,
// lets the user choose in the envelope type dialog, prints one envelope per recipient, logs
// each one, then offers the postal forms the marks ask for and clears the marks they use up.
// Every box goes through the Prompter; a data error thrown here is the caller's to show.
class PrintRun
{
public:
    struct Actions
    {
        std::function<void()> clearSearch;   // the main window's clear-search action
        std::function<void()> clearAllMarks; // "Отменить выделенное"
    };

    PrintRun(TDM& dm, TFormVibor& dialog, EnvelopeOutput& output, const EnvelopeChoice& choice,
             Actions actions, QWidget* window);

    void setPostForms(PostFormPrinter* postForms) { m_postForms = postForms; }
    // Postal identifiers: issued before the envelopes print when the user ticked
    // "Печатать ШПИ" (refused, with nothing printed, when they cannot be issued); the log
    // keeps each one beside its row.
    void setShpi(ShpiPrinting* shpi) { m_shpi = shpi; }
    // The day written to the log (tests fix it).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    void sBitBtn5Click();

    static QString envelopeFilter();
    static QString nothingMarkedMessage();
    static QString envelopesQuestion();
    static QString loadEnvelopesMessage(const QString& razmer, int count);
    static QString formsQuestion();
    static QString loadSheetsMessage();

private:
    void clearFilter();
    bool anyPasses(const QString& filter);
    // False when the run must stop: the form failed (reported) or was cancelled.
    bool printForm(bool (PostFormPrinter::*print)(QWidget*, QString*));
    void printPostForms(bool registered, bool notification, bool valuable);
    void clearNotificationMarks();
    bool assignIdentifiers();

    TDM& m_dm;
    TFormVibor& m_dialog;
    EnvelopeOutput& m_output;
    const EnvelopeChoice& m_choice;
    Actions m_actions;
    QWidget* m_window;
    PostFormPrinter* m_postForms = nullptr;
    ShpiPrinting* m_shpi = nullptr;
    std::function<QDate()> m_today;
};
