#pragma once

#include <QWidget>

class QSvgRenderer;

// A vector picture drawn at the screen's resolution, kept in proportion and centred, on a
// transparent background.
class SvgPicture : public QWidget
{
    Q_OBJECT

public:
    explicit SvgPicture(const QString& fileName, QWidget* parent = nullptr);
    bool isValid() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* m_renderer;
};
