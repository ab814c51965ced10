#pragma once

#include <QString>

#include <memory>

class AddressBookCommands;
class Database;
class ExchangeCommands;
class OnlineServices;
class ApplicationPrinter;
class EnvelopePrinting;
class PostFormCommands;
class PostFormPrinter;
class PostFormPrinting;
class ShpiPrinting;
class ShpiStore;
class TDM;
class TFormOpis;
class TFormPoka;
class TFormReestr;
class TFormShpi;
class TFormZhurnal;
class TFormVozaziz;
class TFormZakaz;
class TemplateEnvelopes;
class TemplateOperations;

// Creates the program's windows and the data module once, in the fixed start-up order,
// and keeps them for the whole run.
class ProgramWindows
{
public:
    // Uses the current folder as the base folder, as the launcher leaves it, and the tables
    // of its db folder.
    ProgramWindows();
    // The same with the tables where the start found them (a server, say).
    explicit ProgramWindows(const Database& database);
    ~ProgramWindows();

    TFormVozaziz* FormVozaziz() const { return m_main.get(); }
    TDM* DM() const { return m_dm.get(); }
    TFormPoka* FormPoka() const { return m_poka.get(); }
    AddressBookCommands* addressBook() const { return m_addressBook.get(); }
    OnlineServices* online() const { return m_online; }
    ApplicationPrinter* printer() const { return m_printer.get(); }
    EnvelopePrinting* envelopes() const { return m_envelopes.get(); }
    TFormReestr* FormReestr() const { return m_reestr.get(); }
    TFormZakaz* FormZakaz() const { return m_zakaz.get(); }
    TFormOpis* FormOpis() const { return m_opis.get(); }
    // Prints the postal forms for the list as it stands (the print run uses it too).
    PostFormPrinting* postForms() const { return m_postForms.get(); }
    TemplateOperations* templates() const { return m_templates.get(); }

    ExchangeCommands* exchange() const { return m_exchange.get(); }
    // Postal identifiers; null when their file could not be opened (said when used).
    ShpiStore* shpiStore() const { return m_shpiStore.get(); }
    TFormShpi* FormShpi() const { return m_formShpi.get(); }
    TFormZhurnal* FormZhurnal() const { return m_formZhurnal.get(); }

private:
    void wireAddressBook();
    void wireOnline();
    void wirePostForms();
    void wireTemplates();
    void wireExchange(const QString& baseFolder);
    void wireEnvelopes();
    void wireTracking(const QString& baseFolder);
    void wireServerChanges();

    // Declared first so that it is destroyed last: every window holds its cursors.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFormVozaziz> m_main;
    std::unique_ptr<AddressBookCommands> m_addressBook;
    std::unique_ptr<ApplicationPrinter> m_printer;
    std::unique_ptr<TFormReestr> m_reestr;
    std::unique_ptr<TFormZakaz> m_zakaz;
    std::unique_ptr<TFormOpis> m_opis;
    std::unique_ptr<PostFormPrinting> m_postForms;
    std::unique_ptr<PostFormCommands> m_postFormCommands;
    std::unique_ptr<PostFormPrinter> m_postFormPrinter;
    std::unique_ptr<TemplateOperations> m_templates;
    std::unique_ptr<TemplateEnvelopes> m_templateEnvelopes;
    std::unique_ptr<EnvelopePrinting> m_envelopes;
    std::unique_ptr<ExchangeCommands> m_exchange;
    std::unique_ptr<ShpiStore> m_shpiStore;
    std::unique_ptr<ShpiPrinting> m_shpiPrinting;
    std::unique_ptr<TFormShpi> m_formShpi;
    std::unique_ptr<TFormZhurnal> m_formZhurnal;
    std::unique_ptr<TFormPoka> m_poka;
    OnlineServices* m_online = nullptr; // owned by the main window
};
