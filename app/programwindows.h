#pragma once

#include <memory>

class AddressBookCommands;
class ApplicationPrinter;
class EnvelopePrinting;
class TDM;
class TFormPoka;
class TFormVozaziz;

// Creates the program's windows and the data module once, in the fixed start-up order,
// and keeps them for the whole run.
class ProgramWindows
{
public:
    // Uses the current folder as the base folder, as the launcher leaves it.
    ProgramWindows();
    ~ProgramWindows();

    TFormVozaziz* FormVozaziz() const { return m_main.get(); }
    TDM* DM() const { return m_dm.get(); }
    TFormPoka* FormPoka() const { return m_poka.get(); }
    AddressBookCommands* addressBook() const { return m_addressBook.get(); }
    ApplicationPrinter* printer() const { return m_printer.get(); }
    EnvelopePrinting* envelopes() const { return m_envelopes.get(); }

private:
    void wireAddressBook();
    void wireEnvelopes();

    std::unique_ptr<TFormVozaziz> m_main;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<AddressBookCommands> m_addressBook;
    std::unique_ptr<ApplicationPrinter> m_printer;
    std::unique_ptr<EnvelopePrinting> m_envelopes;
    std::unique_ptr<TFormPoka> m_poka;
};
