/*
 * Forwards each of the three print requests, with its parent widget and error pointer, unchanged
 * to the PostFormPrinting it was given, and returns that result. It holds only a reference, so the
 * forms object must outlive the adapter.
 */
#pragma once

#include "envelopes/postformprinter.h"
#include "postforms/postformprinting.h"

// Hands the print run's postal-form requests to the postal forms.
class PostFormPrinterAdapter : public PostFormPrinter
{
public:
    explicit PostFormPrinterAdapter(PostFormPrinting& forms) : m_forms(forms) {}

    bool printRegister(QWidget* parent, QString* error) override
    {
        return m_forms.printRegister(parent, error);
    }
    bool printNotifications(QWidget* parent, QString* error) override
    {
        return m_forms.printNotifications(parent, error);
    }
    bool printInventory(QWidget* parent, QString* error) override
    {
        return m_forms.printInventory(parent, error);
    }

private:
    PostFormPrinting& m_forms;
};
