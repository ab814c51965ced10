#pragma once

class QString;
class QWidget;

// The postal forms the print run offers after the envelopes, each printed over the
// recipients as the shared list stands (the run narrows it first), straight to the
// application's printer. True when handed to the printer; false with *error in Russian, or
// with *error empty when the user cancelled (the choice of a PDF file without a printer).
class PostFormPrinter
{
public:
    virtual ~PostFormPrinter() = default;

    virtual bool printRegister(QWidget* parent, QString* error) = 0;      // form 103
    virtual bool printNotifications(QWidget* parent, QString* error) = 0; // form 119
    virtual bool printInventory(QWidget* parent, QString* error) = 0;     // form 107
};
