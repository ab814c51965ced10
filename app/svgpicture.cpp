/*
 * Paints an SVG file through a QSvgRenderer it owns as a child object, scaled into the widget's
 * rectangle with the aspect ratio kept.
 */
#include "app/svgpicture.h"

#include <QPainter>
#include <QSvgRenderer>

SvgPicture::SvgPicture(const QString& fileName, QWidget* parent)
    : QWidget(parent), m_renderer(new QSvgRenderer(fileName, this))
{
    m_renderer->setAspectRatioMode(Qt::KeepAspectRatio);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool SvgPicture::isValid() const
{
    return m_renderer->isValid();
}

void SvgPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_renderer->render(&painter, QRectF(rect()));
}
