#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QToolButton;

// The tool panel: the toolbar of pictures and, below it, the search row. Its height is
// the search row's state: 52 pixels hidden, 92 shown.
class ToolPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHiddenHeight = 52;
    static constexpr int kShownHeight = 92;

    explicit ToolPanel(QWidget* parent = nullptr);

    // Toolbar picture number 1 to 5, or 0 for the exit picture at the right edge.
    QToolButton* addPicture(int number, QAction* action, const QString& iconFile);

    void setSearchRowShown(bool shown);
    int panelHeight() const { return m_height; }
    bool searchRowShown() const { return m_height == kShownHeight; }

    // The note box follows the note column's width.
    void setNoteBoxWidth(int width);

    QLineEdit* sEditKomu() const { return m_komu; }
    QLineEdit* sEditIndex() const { return m_index; }
    QLineEdit* sEditAdres() const { return m_adres; }
    QComboBox* sComboBoxGruppa() const { return m_gruppa; }
    QLineEdit* sEditPrm() const { return m_prm; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addCaption(const QString& text, int x, int y);
    QLineEdit* addBox(const QString& name, int x, int width);

    int m_height = kHiddenHeight;
    QWidget* m_searchRow;
    QToolButton* m_exit = nullptr;
    QLineEdit* m_komu;
    QLineEdit* m_index;
    QLineEdit* m_adres;
    QComboBox* m_gruppa;
    QLineEdit* m_prm;
};
