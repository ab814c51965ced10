/*
 * Builds the fixed-height footer from three parts: the logo at a fixed place on the left, a
 * caption label covering the whole footer, and the information label, which resizeEvent keeps at a
 * fixed distance from the right edge. On every resize the caption is stretched and lowered, so the
 * logo and the information label stay visible above it.
 */
#include "app/footerpanel.h"

#include "app/svgpicture.h"
#include "controls/uistyle.h"

#include <QLabel>

namespace {

// Distance of the information label's left edge from the footer's right edge.
constexpr int kInfoFromRight = 954 - 779;

} // namespace

FooterPanel::FooterPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sPanelFooter"));
    setFixedHeight(kHeight);
    UiStyle::setBackground(this, UiStyle::kFooterBackground);

    m_logo = new SvgPicture(QStringLiteral(":/icons/logo.svg"), this);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setGeometry(5, 2, 225, 46);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("sLabelFooter"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFont(UiStyle::playBold(11));
    UiStyle::setTextColour(m_caption, UiStyle::kGreyText);

    m_labelInfo = new QLabel(this);
    m_labelInfo->setObjectName(QStringLiteral("sLabelInfo"));
    m_labelInfo->setAlignment(Qt::AlignCenter);
    m_labelInfo->setWordWrap(true);
    m_labelInfo->setFont(UiStyle::playBold(11));
    UiStyle::setTextColour(m_labelInfo, UiStyle::kText);
    m_labelInfo->setText(QStringLiteral("Marvento\nслужба поддержки пользователей"));
}

void FooterPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_caption->setGeometry(0, 0, width(), height());
    // Example: at a width of 954 the label starts at 954 - 175 = 779; at 800 it starts at 625.
    m_labelInfo->setGeometry(width() - kInfoFromRight, 4, 169, 43);
    // The caption spans the footer; keep the logo and the label above it.
    m_caption->lower();
}
