#include "app/tformpoka.h"

#include "app/textfile.h"

#include <QDir>
#include <QFont>
#include <QPlainTextEdit>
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

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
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
    m_memo->setPlainText(QStringLiteral("\nДосвидания! \nЖелаем удачи!"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(2000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
}

void TFormPoka::FormCreate(const QString& baseFolder)
{
    QString text;
    if (readTextFile(baseFolder + QStringLiteral("/db/poka.txt"), &text))
        m_memo->setPlainText(text);
}

QString TFormPoka::text() const
{
    return m_memo->toPlainText();
}

void TFormPoka::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centre every line: the box is a read-only memo with centred text.
    QTextCursor cursor(m_memo->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(format);
    m_timer->start();
}
