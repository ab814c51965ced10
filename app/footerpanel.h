#pragma once

#include <QWidget>

class QLabel;
class SvgPicture;

// The footer: logo at the left, the footer caption across the middle and the information
// label keeping its distance to the right edge.
class FooterPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 52;

    explicit FooterPanel(QWidget* parent = nullptr);

    QLabel* caption() const { return m_caption; }
    QLabel* sLabelInfo() const { return m_labelInfo; }
    SvgPicture* logo() const { return m_logo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SvgPicture* m_logo;
    QLabel* m_caption;
    QLabel* m_labelInfo;
};
