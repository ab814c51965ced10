#pragma once

#include <QDialog>

#include <functional>

class CursorPanelGrid;
class EnvelopeOutput;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolButton;
class TDM;
struct EnvelopeChoice;

// The envelope type dialog ("Тип конверта"): the marked recipients with their mark toggles,
// the envelope type, the template, the sender, the parts left blank and the logo; preview,
// printer setup, designer and the sender dialog. It prints nothing itself: its choices stay
// in the main window's EnvelopeChoice, the current sender row and the template list, and
// Tag() is 1 only when "Печать" closed it. Created once and reused; the controls keep their
// state between showings.
class TFormVibor : public QDialog
{
    Q_OBJECT

public:
    // Asks for a picture file; empty cancels.
    using PictureChooser = std::function<QString(QWidget* parent)>;

    TFormVibor(TDM& dm, EnvelopeChoice& choice, EnvelopeOutput& output, QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    QComboBox* sComboBoxFR() const { return m_templates; }
    CursorPanelGrid* recipientGrid() const { return m_recipients; }
    CursorPanelGrid* senderGrid() const { return m_senders; }

    void setPictureChooser(PictureChooser chooser) { m_pictureChooser = std::move(chooser); }
    // Opens the sender data dialog ("Данные отправителя").
    void setSenderDialog(std::function<void()> open) { m_senderDialog = std::move(open); }
    // Told when the user ticks or clears "Печатать ШПИ", so that the choice is remembered.
    void setPrintShpiChanged(std::function<void(bool)> changed)
    {
        m_printShpiChanged = std::move(changed);
    }

    // The designer templates of the base folder, in the order the file system lists them;
    // the first becomes the list's text. Also run by the main window's designer command.
    void rebuildTemplateList();

    // Mark toggles of the current recipient: simple, registered, valuable, notification.
    void sDBText7Click();
    void sDBText8Click();
    void sDBText9Click();
    void sDBText10Click();

    void radioClicked();
    void loadLogo();         // "Загрузить логотип"
    void designTemplate();   // "Поиск"
    void printerSetup();     // "Настройки принтера"
    void calibratePrinter(); // "Калибровка принтера"
    void previewEnvelopes(); // "Предпросмотр"
    void confirmPrint();     // "Печать"
    void editSenders();      // "Данные отправителя"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRecipientArea();
    void buildEnvelopeChoice();
    void buildSenderChoice();
    void buildBottomRow();
    void recipientCellClicked(int row, int mark);
    void onShow();

    TDM& m_dm;
    EnvelopeChoice& m_choice;
    EnvelopeOutput& m_output;
    int m_tag = 0;
    PictureChooser m_pictureChooser;
    std::function<void()> m_senderDialog;
    std::function<void(bool)> m_printShpiChanged;

    CursorPanelGrid* m_recipients = nullptr;
    CursorPanelGrid* m_senders = nullptr;
    QList<QRadioButton*> m_radios;
    QComboBox* m_templates = nullptr;
    QCheckBox* m_otkogo = nullptr;
    QCheckBox* m_komu = nullptr;
    QCheckBox* m_logo = nullptr;
    QCheckBox* m_printShpi = nullptr;
};
