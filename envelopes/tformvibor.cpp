/*
 * Builds the envelope type dialog from fixed geometry and keeps each choice the user makes in the
 * shared EnvelopeChoice, the Klient and MyData cursors and the template list. The four build steps
 * run once from the constructor. After that, showEvent runs onShow on each showing the program
 * asks for, which resets the per-print state and relists the templates. A click on a recipient's
 * mark cell first makes that row current in Klient and then toggles the mark. The bottom buttons
 * run their actions through runGuarded, and only confirmPrint sets the tag to 1 and accepts, once
 * the output's fit check has passed.
 */
#include "envelopes/tformvibor.h"

#include "controls/cursorpanelgrid.h"
#include "controls/dialoglook.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "envelopes/envelopechoice.h"
#include "envelopes/envelopelayout.h"
#include "envelopes/envelopeoutput.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "printing/applicationprinter.h"
#include "printing/calibrationdialog.h"
#include "recipients/printmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProxyStyle>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>

namespace {

// Third value of a recipient grid cell; recipientCellClicked switches on it to pick the mark to
// toggle, and the text cells carry -1 instead.
enum MarkCell
{
    MarkPrint = 0,
    MarkZakaz = 1,
    MarkOpis = 2,
    MarkUvedomlenie = 3
};

// The envelope types in the order of their radio buttons, with the buttons' texts.
struct RadioDef
{
    // Object name given to the radio button.
    const char* name;
    const char* text;
    // Value stored in EnvelopeChoice::razmer when this button is checked; radioClicked reads it
    // back by the button's index, so this array and m_radios must stay in the same order.
    const char* razmer;
    // Left edge and width in the group box; each button starts where the one before it ends, e.g.
    // C6 at 8 with width 110 ends at 118, where DL starts.
    int x;
    int width;
};
// clang-format off: one button per line reads as the row it is
constexpr RadioDef kRadios[] = {
    {"sRadioButtonC6", "C6 (114x162mm) ", "C6", 8, 110},
    {"sRadioButtonDL", "DL (110x220mm)", "DL", 118, 100},
    {"sRadioButtonC5", "C5 (162x229mm)", "C5", 218, 100},
    {"sRadioButtonC4", "C4 (229x324mm)", "C4", 318, 100},
    {"sRadioButtonFR", "Дизайнер", "FR", 418, 74},
};
// clang-format on

// The captions were measured with the narrow gap a Windows radio button leaves after its
// circle; the wider default gap would cut their last letters.
class NarrowRadioGap : public QProxyStyle
{
public:
    // Only the gap between circle and caption is changed, to 3 pixels; every other metric comes
    // from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_RadioButtonLabelSpacing)
            return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Second panel colour of the recipient grid; the sender grid uses kSkyBlue instead.
const QColor kCream{0xFF, 0xFB, 0xF0};
const QColor kSkyBlue{0xA6, 0xCA, 0xF0};

QFont tahoma8()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11); // 8 points on the 96-dpi screen the layout is drawn for
    return font;
}

// The runs of 4, 30 and 118 spaces push the three captions over the envelope marks, the name and
// address, and the notification column of the grid below.
QString headerCaption()
{
    return QString(4, QLatin1Char(' ')) + QStringLiteral("КОНВЕРТ") +
           QString(30, QLatin1Char(' ')) + QStringLiteral("ПОЛУЧАТЕЛЬ") +
           QString(118, QLatin1Char(' ')) + QStringLiteral("ДОПОЛНИТЕЛЬНО");
}

} // namespace

TFormVibor::TFormVibor(TDM& dm, EnvelopeChoice& choice, EnvelopeOutput& output, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_choice(choice), m_output(output)
{
    setObjectName(QStringLiteral("FormVibor"));
    setWindowTitle(QStringLiteral("Тип конверта"));
    DialogLook::makeFixedDialog(this, 725, 568);
    DialogLook::fillBackground(this, DialogLook::kBackground);
    setFont(tahoma8());

    // Default file chooser for loadLogo; setPictureChooser can replace it, and an empty result
    // cancels.
    m_pictureChooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(
            parent, QStringLiteral("Логотип компании"), QString(),
            QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;"
                           "JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
    };

    // Each step places its widgets at fixed coordinates inside the 725 by 568 dialog.
    buildRecipientArea();
    buildEnvelopeChoice();
    buildSenderChoice();
    buildBottomRow();
}

void TFormVibor::buildRecipientArea()
{
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("sPanelKlient"));
    area->setGeometry(10, 6, 705, 388);
    area->setFrameShape(QFrame::StyledPanel);

    auto* header = new QLabel(headerCaption(), area);
    header->setObjectName(QStringLiteral("sLabelHeader"));
    header->setGeometry(2, 2, 701, 16);
    header->setFont(tahoma8());

    // Grid bound to the Klient data source; its cell clicks are routed to recipientCellClicked.
    m_recipients = new CursorPanelGrid(QSize(684, 44), 8, area);
    m_recipients->setObjectName(QStringLiteral("DBCtrlGridKlient"));
    m_recipients->move(2, 20);
    // Mark cells are the three stacked checks on the left and the notification check on the right;
    // IndexPost, Name and Adres are plain text cells.
    m_recipients->setCells({
        {QRect(4, 0, 78, 14), QStringLiteral("MetPrintCheck"), MarkPrint},
        {QRect(4, 15, 78, 14), QStringLiteral("MetzakazCheck"), MarkZakaz},
        {QRect(4, 30, 78, 14), QStringLiteral("MetOpisCheck"), MarkOpis},
        {QRect(85, 3, 55, 14), QStringLiteral("IndexPost"), -1},
        {QRect(146, 4, 415, 14), QStringLiteral("Name"), -1},
        {QRect(85, 22, 476, 14), QStringLiteral("Adres"), -1},
        {QRect(560, 15, 119, 14), QStringLiteral("MetUvedomlenieCheck"), MarkUvedomlenie},
    });
    m_recipients->setPanelColours(Qt::white, kCream);
    m_recipients->setDataSource(m_dm.DSKlient());
    connect(m_recipients, &CursorPanelGrid::cellClicked, this, &TFormVibor::recipientCellClicked);
}

void TFormVibor::buildEnvelopeChoice()
{
    auto* box = new QGroupBox(QStringLiteral("Выбор конверта"), this);
    box->setObjectName(QStringLiteral("sGroupBoxKonvert"));
    box->setGeometry(10, 398, 650, 48);
    // Created without a parent and then given the dialog as parent, so one style object serves all
    // five buttons and is deleted with the dialog; QWidget::setStyle does not take ownership.
    auto* narrowGap = new NarrowRadioGap;
    narrowGap->setParent(this);
    for (const RadioDef& def : kRadios) {
        auto* radio = new QRadioButton(QString::fromUtf8(def.text), box);
        radio->setObjectName(QLatin1String(def.name));
        radio->setGeometry(def.x, 20, def.width, 20);
        radio->setStyle(narrowGap);
        // Checks the button whose razmer matches the current choice; when none matches, no button
        // starts checked.
        radio->setChecked(m_choice.razmer == QLatin1String(def.razmer));
        connect(radio, &QRadioButton::clicked, this, &TFormVibor::radioClicked);
        m_radios.append(radio);
    }
    m_templates = new QComboBox(box);
    m_templates->setObjectName(QStringLiteral("sComboBoxFR"));
    m_templates->setEditable(true);
    m_templates->setInsertPolicy(QComboBox::NoInsert);
    m_templates->setGeometry(494, 18, 148, 22);
    // Placeholder entry until the first showing, when rebuildTemplateList replaces it with the
    // base folder's files.
    m_templates->addItem(QStringLiteral("С4_324х229mm.fr3"));
    m_templates->setEditText(QStringLiteral("С4_324х229mm.fr3"));

    // On the frame's caption line, clear of the radio buttons and the template list.
    m_printShpi = new QCheckBox(QStringLiteral("Печатать ШПИ"), box);
    m_printShpi->setObjectName(QStringLiteral("sCheckBoxShpi"));
    m_printShpi->setToolTip(QStringLiteral(
        "Заказным и ценным письмам присваивается почтовый идентификатор со штрихкодом"));
    m_printShpi->setGeometry(530, 0, 115, 16);
    m_printShpi->setChecked(m_choice.printShpi);
    // Updates the shared choice first and then tells the listener, if one was set, so the listener
    // always sees the new value.
    connect(m_printShpi, &QCheckBox::clicked, this, [this](bool on) {
        m_choice.printShpi = on;
        if (m_printShpiChanged)
            m_printShpiChanged(on);
    });

    // Placed on the dialog itself rather than in the group box, to the right of the frame.
    QToolButton* sender = DialogLook::pictureButton(this, QStringLiteral("sBitBtnSender"),
                                                    QStringLiteral("sender.svg"),
                                                    QStringLiteral("Данные отправителя"), 672, 403);
    connect(sender, &QToolButton::clicked, this, [this] { editSenders(); });
}

void TFormVibor::buildSenderChoice()
{
    auto* box = new QGroupBox(QStringLiteral("Выбор отправителя"), this);
    box->setObjectName(QStringLiteral("sGroupBoxMyData"));
    box->setGeometry(10, 448, 705, 72);
    m_senders = new CursorPanelGrid(QSize(681, 27), 2, box);
    m_senders->setObjectName(QStringLiteral("DBCtrlGridMyData"));
    m_senders->move(4, 16);
    m_senders->setCells({
        {QRect(9, 7, 363, 14), QStringLiteral("Name"), -1},
        {QRect(378, 7, 246, 14), QStringLiteral("Adres"), -1},
        {QRect(630, 7, 42, 14), QStringLiteral("IndexPost"), -1},
    });
    m_senders->setPanelColours(Qt::white, kSkyBlue);
    m_senders->setDataSource(m_dm.DSMyData());
}

void TFormVibor::buildBottomRow()
{
    auto* box = new QGroupBox(QStringLiteral("Не отображать информацию"), this);
    box->setObjectName(QStringLiteral("sGroupBoxHide"));
    box->setGeometry(10, 522, 400, 44);
    m_otkogo = new QCheckBox(QStringLiteral("Об отправителе"), box);
    m_otkogo->setObjectName(QStringLiteral("sCheckBoxOtkogo"));
    m_otkogo->setGeometry(8, 18, 120, 20);
    // Each check starts from the shared choice and writes back to it on every click, so the choice
    // is current without any save step.
    m_otkogo->setChecked(m_choice.otkogo);
    m_komu = new QCheckBox(QStringLiteral("О получателе"), box);
    m_komu->setObjectName(QStringLiteral("sCheckBoxKomu"));
    m_komu->setGeometry(130, 18, 120, 20);
    m_komu->setChecked(m_choice.komu);
    m_logo = new QCheckBox(QStringLiteral("Логотип компании"), box);
    m_logo->setObjectName(QStringLiteral("sCheckBoxLogo"));
    m_logo->setGeometry(252, 18, 140, 20);
    m_logo->setChecked(m_choice.logoHidden);
    connect(m_otkogo, &QCheckBox::clicked, this, [this](bool on) { m_choice.otkogo = on; });
    connect(m_komu, &QCheckBox::clicked, this, [this](bool on) { m_choice.komu = on; });
    connect(m_logo, &QCheckBox::clicked, this, [this](bool on) { m_choice.logoHidden = on; });

    struct ButtonDef
    {
        const char* name;
        const char* icon;
        const char* hint;
        // Member function to run; called on the dialog through a pointer to member.
        void (TFormVibor::*action)();
    };
    const ButtonDef buttons[] = {
        {"sBitBtnLogo", "picture.svg", "Загрузить логотип", &TFormVibor::loadLogo},
        {"sBitBtnDesigner", "designer.svg", "Поиск", &TFormVibor::designTemplate},
        {"sBitBtnPrinter", "printersetup.svg", "Настройки принтера", &TFormVibor::printerSetup},
        {"sBitBtnCalibration", "calibration.svg", "Калибровка принтера",
         &TFormVibor::calibratePrinter},
        {"sBitBtnPreview", "preview.svg", "Предпросмотр", &TFormVibor::previewEnvelopes},
        {"sBitBtnPrint", "print.svg", "Печать", &TFormVibor::confirmPrint},
    };
    // Six buttons in one row, 50 pixels apart: x runs 420, 470, ..., 670.
    int x = 420;
    for (const ButtonDef& def : buttons) {
        QToolButton* button =
            DialogLook::pictureButton(this, QLatin1String(def.name), QLatin1String(def.icon),
                                      QString::fromUtf8(def.hint), x, 524);
        // Copied out of def because the button array is local to this function, while the lambda
        // runs long after it returns.
        const auto action = def.action;
        connect(button, &QToolButton::clicked, this,
                [this, action] { runGuarded(this, [this, action] { (this->*action)(); }); });
        x += 50;
    }
}

void TFormVibor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as restoring the window, are skipped so that only a
    // program-requested show re-centres the dialog and resets its state.
    if (!event->spontaneous()) {
        DialogLook::centreOnScreen(this);
        onShow();
    }
}

void TFormVibor::onShow()
{
    m_choice.shrinkToFit = false; // chosen anew by the fit check of each print
    // Re-syncs the check with the shared choice, which may have changed while the dialog was
    // hidden.
    m_printShpi->setChecked(m_choice.printShpi);
    rebuildTemplateList();
    // The dialog reads as not printed until confirmPrint sets 1.
    m_tag = 0;
}

void TFormVibor::rebuildTemplateList()
{
    m_templates->clear();
    m_templates->clearEditText();
    // Unsorted: in the order the file system returns the names; hidden and system files too.
    const QStringList names =
        QDir(m_output.baseFolder())
            .entryList({QStringLiteral("*.fr3")}, QDir::Files | QDir::Hidden | QDir::System,
                       QDir::Unsorted);
    m_templates->addItems(names);
    // With no .fr3 files the text stays empty; otherwise the first listed name is shown, whichever
    // the file system returned first.
    m_templates->setEditText(names.isEmpty() ? QString() : names.first());
    m_tag = 0;
}

// ---- marks ----------------------------------------------------------------------------

void TFormVibor::sDBText7Click()
{
    // Acts on the current row of Klient; recipientCellClicked moves to the clicked row before
    // calling these.
    PrintMarks::toggleEnvelope(*m_dm.Klient(), PrintMarks::EnvelopeKind::Simple);
}

void TFormVibor::sDBText8Click()
{
    PrintMarks::toggleEnvelope(*m_dm.Klient(), PrintMarks::EnvelopeKind::Registered);
}

void TFormVibor::sDBText9Click()
{
    PrintMarks::toggleEnvelope(*m_dm.Klient(), PrintMarks::EnvelopeKind::Valuable);
}

void TFormVibor::sDBText10Click()
{
    PrintMarks::toggleNotification(*m_dm.Klient());
}

void TFormVibor::recipientCellClicked(int row, int mark)
{
    runGuarded(this, [&] {
        // Moves to the clicked row first so the toggle lands on that recipient and not on the row
        // that was current.
        m_dm.Klient()->moveTo(row);
        switch (mark) {
        case MarkPrint:
            sDBText7Click();
            break;
        case MarkZakaz:
            sDBText8Click();
            break;
        case MarkOpis:
            sDBText9Click();
            break;
        // Any mark other than the three envelope marks toggles the notification.
        default:
            sDBText10Click();
        }
    });
}

// ---- choices --------------------------------------------------------------------------

void TFormVibor::radioClicked()
{
    // The index into m_radios is also the index into kRadios, since the buttons were appended in
    // that order.
    for (int i = 0; i < m_radios.size(); ++i) {
        if (m_radios[i]->isChecked())
            m_choice.razmer = QLatin1String(kRadios[i].razmer);
    }
}

void TFormVibor::loadLogo()
{
    // The file is chosen before the sender check, so a missing sender is reported only after the
    // user has picked a picture.
    const QString fileName = m_pictureChooser(this);
    if (fileName.isEmpty())
        return;
    Cursor& myData = *m_dm.MyData();
    // A closed or empty sender table has no row to edit.
    if (!myData.isOpen() || myData.isEmpty()) {
        Prompter::instance().information(
            this, QStringLiteral("Нет отправителя, которому можно назначить логотип."));
        return;
    }
    // Only the path is kept: the picture is read each time an envelope is prepared.
    myData.edit();
    // Written to the current sender row as an absolute path with native separators, e.g.
    // C:/pics/logo.jpg becomes C:\pics\logo.jpg on Windows.
    myData.setValue(QStringLiteral("logofile"),
                    QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()));
    myData.post();
}

void TFormVibor::designTemplate()
{
    QString error;
    // Opens the designer on whatever the editable list holds, typed or chosen.
    if (!m_output.design(m_templates->currentText(), this, &error))
        Prompter::instance().error(this, error);
    // Runs even after an error, so the list is rebuilt from the folder's current .fr3 files and
    // the tag and fit flag are reset.
    onShow();
}

void TFormVibor::printerSetup()
{
    m_output.printer().setup(this);
}

void TFormVibor::previewEnvelopes()
{
    QString error;
    // Uses the shared choice as it stands, including the hidden parts and the logo setting.
    if (!m_output.preview(m_choice, m_templates->currentText(), this, &error))
        Prompter::instance().error(this, error);
}

void TFormVibor::calibratePrinter()
{
    ApplicationPrinter& printer = m_output.printer();
    // Without a calibration store the dialog is not opened at all.
    if (!printer.calibrations()) {
        Prompter::instance().error(this, QStringLiteral("Калибровку принтера негде сохранить."));
        return;
    }
    // An empty calibrated printer name means output goes to a PDF file.
    if (printer.calibratedPrinter().isEmpty()) {
        Prompter::instance().information(
            this, QStringLiteral("Печать идёт в файл PDF. Калибровка задаётся для принтера: "
                                 "выберите его в «Настройки принтера»."));
        return;
    }
    // The page is printed on the envelope chosen here; a template prints on A4.
    EnvelopeType type;
    ReportPageSetup sheet;
    sheet.paper = QPageSize::A4;
    // For "FR", the designer choice, no envelope type is found and the sheet stays A4; for "C5"
    // the C5 layout's own report page is used.
    if (envelopeTypeFromName(m_choice.razmer, &type))
        sheet = m_output.layout(type).report().page();
    CalibrationDialog(printer, sheet, this).exec();
}

void TFormVibor::confirmPrint()
{
    // Names and addresses that do not fit: the user may stay here and choose otherwise.
    if (!m_output.confirmFit(m_choice, this))
        return;
    // Set before accept so that the caller reading Tag() after the dialog closes sees 1.
    m_tag = 1;
    accept();
}

void TFormVibor::editSenders()
{
    // Does nothing until setSenderDialog has given a dialog to open.
    if (m_senderDialog)
        m_senderDialog();
}
