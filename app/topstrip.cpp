/*
 * Builds a fixed-height strip: three flat, unfocusable tool buttons placed once side by side from
 * the left edge, and a progress bar that resizeEvent stretches over the remaining width. Only the
 * bar follows resizes.
 */
#include "app/topstrip.h"

#include <QProgressBar>
#include <QToolButton>

namespace {
// This is the sum of the widths passed to addButton below, and the progress bar starts at this x.
// A button width changed there must be changed here too.
constexpr int kButtonsWidth = 43 + 43 + 103;
}

TopStrip::TopStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sPanelTop"));
    setFixedHeight(kHeight);
    m_menu = addButton(QStringLiteral("sLabel4"), QStringLiteral("Меню"), 0, 43);
    m_pravka = addButton(QStringLiteral("sLabel5"), QStringLiteral("Правка"), 43, 43);
    m_otchet = addButton(QStringLiteral("sLabel6"), QStringLiteral("Почтовые формы"), 86, 103);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("sProgressBar1"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);
}

QToolButton* TopStrip::addButton(const QString& name, const QString& text, int x, int width)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(x, 0, width, kHeight);
    return button;
}

void TopStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With buttons totalling 43 + 43 + 103 = 189 pixels, qMax keeps the bar's width at zero when
    // the strip is narrower than that.
    m_progress->setGeometry(kButtonsWidth, 0, qMax(0, width() - kButtonsWidth), kHeight);
}
