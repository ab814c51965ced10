/*
 * Declares the strip widget. Its accessors hand out the buttons and bar that it creates with
 * itself as parent, so they live as long as the strip.
 */
#pragma once

#include <QWidget>

class QProgressBar;
class QToolButton;

// The top strip: the three menu buttons and the progress bar filling the rest.
class TopStrip : public QWidget
{
    Q_OBJECT

public:
    // Height in pixels of the strip, and of every button and the bar in it.
    static constexpr int kHeight = 17;

    explicit TopStrip(QWidget* parent = nullptr);

    QToolButton* sLabel4() const { return m_menu; }
    QToolButton* sLabel5() const { return m_pravka; }
    QToolButton* sLabel6() const { return m_otchet; }
    QProgressBar* sProgressBar1() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& text, int x, int width);

    QToolButton* m_menu;
    QToolButton* m_pravka;
    QToolButton* m_otchet;
    QProgressBar* m_progress;
};
