#include "app/tformvozaziz.h"

#include "app/textfile.h"
#include "app/tformpoka.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "platform/guardedcommand.h"
#include "recipients/printmarks.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFormVozaziz::TFormVozaziz(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormVozaziz"));
    setWindowTitle(QStringLiteral("Marvento – программа для легкой печати конвертов"));
    resize(954, 566);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);

    m_comboGruppa = new QComboBox(central);
    m_comboGruppa->setObjectName(QStringLiteral("sComboBoxGruppa"));
    m_comboGruppa->setEditable(true);
    m_comboGruppa->setInsertPolicy(QComboBox::InsertAlphabetically);
    layout->addWidget(m_comboGruppa);

    m_labelInfo = new QLabel(central);
    m_labelInfo->setObjectName(QStringLiteral("sLabelInfo"));
    m_labelInfo->setAlignment(Qt::AlignCenter);
    m_labelInfo->setWordWrap(true);
    m_labelInfo->setText(QStringLiteral("Marvento\nслужба поддержки пользователей"));
    layout->addWidget(m_labelInfo);

    m_memo = new QPlainTextEdit(central);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setFixedSize(1, 1);
    m_memo->hide();

    m_importDialog = new QFileDialog(this);
    m_importDialog->setObjectName(QStringLiteral("OpenDialog1"));
}

TFormVozaziz::~TFormVozaziz() = default;

void TFormVozaziz::FormCreate()
{
    m_baseFolder = QDir::currentPath();
    razmer = QStringLiteral("C5");
    komu = false;
    otkogo = false;
    info = true;
    registerFonts();
    QString text;
    if (readTextFile(m_baseFolder + QStringLiteral("/db/info.txt"), &text)) {
        m_memo->setPlainText(text);
        m_labelInfo->setText(m_memo->toPlainText());
    }
}

void TFormVozaziz::registerFonts()
{
    // Available to this run only; a file that is missing is simply skipped.
    for (const char* file : {"/Play-Regular.ttf", "/Play-Bold.ttf", "/zipcode.TTF"})
        QFontDatabase::addApplicationFont(m_baseFolder + QLatin1String(file));
}

void TFormVozaziz::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormVozaziz::FormShow()
{
    // Step 1: the group list. A closed groups table ends the first-show step here.
    const bool listed = runGuarded(this, [this] {
        m_comboGruppa->clear();
        Cursor* kateg = m_dm ? m_dm->Kateg() : nullptr;
        if (!kateg)
            return;
        QStringList groups;
        for (kateg->first(); !kateg->eof(); kateg->next())
            groups << kateg->text(QStringLiteral("Name"));
        m_comboGruppa->addItems(groups);
        m_comboGruppa->model()->sort(0);
        m_comboGruppa->setCurrentIndex(-1);
    });
    Q_UNUSED(listed);
}

void TFormVozaziz::FormCloseQuery()
{
    // Every way out clears the marks of all recipients; a closed recipients table is
    // reported, and the program still ends.
    runGuarded(this, [this] {
        if (m_dm)
            PrintMarks::clearAll(*m_dm->Klient());
    });
}

void TFormVozaziz::FormClose()
{
    hide();
    if (m_farewell)
        m_farewell->exec();
}

void TFormVozaziz::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    FormCloseQuery();
    FormClose();
    event->accept();
}
