/*
 * Builds the frameless farewell box: a read-only text box filling the dialog, with every line
 * centred, and a single-shot timer that accepts the dialog two seconds after it shows. FormCreate
 * can replace the default text with the file's text through setText, which re-centres the lines.
 * showEvent centres the box on the primary screen and starts the timer, so exec() returns without
 * any user action.
 */
#include "app/tformpoka.h"

#include "app/textfile.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TFormPoka::TFormPoka(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("FormPoka"));
    setWindowTitle(QStringLiteral("Желаем хорошего настроения !!! "));
    setFixedSize(332, 114);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF9, 0xFE));
    pal.setColor(QPalette::Base, QColor(0xF4, 0xF9, 0xFE));
    setPalette(pal);

    // A rich-text box: a plain-text one lays out every line from the left whatever the
    // alignment asked for.
    m_memo = new QTextEdit(this);
    // Text only ever enters through setPlainText, so pasted or dropped rich text is refused; the
    // alignment comes from the block formats that setText sets.
    m_memo->setAcceptRichText(false);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    // With no interaction flags and no focus, the text box takes no clicks, selection or keys.
    m_memo->setTextInteractionFlags(Qt::NoTextInteraction);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setFrameShape(QFrame::Panel);
    m_memo->setFrameShadow(QFrame::Raised);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setBold(true);
    m_memo->setFont(font);
    // The leading newline leaves a blank first line above the greeting; this text stands until
    // FormCreate reads a file.
    setText(QStringLiteral("\nДосвидания! \nЖелаем удачи!"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(2000);
    m_timer->setSingleShot(true);
    // accept() ends the exec() of FormClose, so the farewell lasts the timer's two seconds.
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
}

void TFormPoka::FormCreate(const QString& baseFolder)
{
    QString text;
    if (readTextFile(baseFolder + QStringLiteral("/db/poka.txt"), &text))
        setText(text);
}

void TFormPoka::setText(const QString& text)
{
    // setPlainText rebuilds the document with default block formats, so the centring below has to
    // be applied again after each new text.
    m_memo->setPlainText(text);
    QTextCursor cursor(m_memo->document());
    // Selecting the whole document makes the merge reach every block, which for plain text is
    // every line; merging sets only the alignment and keeps the blocks' other properties.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(format);
}

Qt::Alignment TFormPoka::lineAlignment(int line) const
{
    return m_memo->document()->findBlockByNumber(line).blockFormat().alignment();
}

QString TFormPoka::text() const
{
    return m_memo->toPlainText();
}

void TFormPoka::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box shows while the main window is already hidden, so it centres itself on the
    // screen rather than on a parent.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The timer restarts at each showing, so each exec() lasts two seconds. Being single-shot, it
    // does not fire again while the box is hidden.
    m_timer->start();
}
