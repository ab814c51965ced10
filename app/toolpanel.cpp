/*
 * Lays out the tool panel at fixed pixel positions: up to five numbered toolbar pictures, an exit
 * picture kept at the right edge, and a search row of captions, four line edits and an editable
 * group box. The search row's controls are children of a holder widget that only shows or hides
 * them. setSearchRowShown switches the panel between its two fixed heights. setNoteBoxWidth and
 * resizeEvent keep the holder at least as wide as both the panel and the note box's right edge,
 * and resizeEvent also moves the exit picture back to the right edge.
 */
#include "app/toolpanel.h"

#include "controls/uistyle.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int kPictureSize = 40;
// Left edges of pictures 1 to 5, indexed by number − 1.
constexpr int kPictureX[] = {14, 64, 114, 164, 215};
constexpr int kExitBlockWidth = 88;
// The exit picture sits 33 pixels into an 88-pixel block at the right edge. In a panel 954 pixels
// wide, its x is 954 − 88 + 33 = 899.
constexpr int kExitXInBlock = 33;
constexpr int kBoxY = 66;
constexpr int kBoxHeight = 21;

} // namespace

ToolPanel::ToolPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sPanelTool"));
    UiStyle::setBackground(this, UiStyle::kPanelBackground);
    setFixedHeight(m_height);

    // The search row's controls sit in panel coordinates; this holder only hides them.
    m_searchRow = new QWidget(this);
    m_searchRow->setObjectName(QStringLiteral("SearchRow"));
    // The holder starts at zero width; setNoteBoxWidth and resizeEvent widen it.
    m_searchRow->setGeometry(0, 0, 0, kShownHeight);
    m_searchRow->hide();

    addCaption(QStringLiteral("Получатель"), 101, 53);
    addCaption(QStringLiteral("Индекс"), 405, 53);
    addCaption(QStringLiteral("Адрес"), 480, 53);
    addCaption(QStringLiteral("Группа"), 730, 53);
    addCaption(QStringLiteral("Примечание"), 819, 53);
    addCaption(QStringLiteral("Поиск - фильтр"), 15, 69);

    m_komu = addBox(QStringLiteral("sEditKomu"), 101, 303);
    m_index = addBox(QStringLiteral("sEditIndex"), 405, 74);
    m_index->setMaxLength(6);
    m_adres = addBox(QStringLiteral("sEditAdres"), 480, 248);
    m_gruppa = new QComboBox(m_searchRow);
    m_gruppa->setObjectName(QStringLiteral("sComboBoxGruppa"));
    m_gruppa->setEditable(true);
    // What is typed is a search text, never a new group.
    m_gruppa->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: the box searches by substring, and completing "клиент" to
    // "Клиенты" would hide "Постоянные клиенты".
    m_gruppa->setCompleter(nullptr);
    m_gruppa->setGeometry(729, kBoxY, 86, kBoxHeight);
    m_prm = addBox(QStringLiteral("sEditPrm"), 816, 133);
    setTabOrder(m_komu, m_index);
    setTabOrder(m_index, m_adres);
    setTabOrder(m_adres, m_gruppa);
    setTabOrder(m_gruppa, m_prm);
}

void ToolPanel::addCaption(const QString& text, int x, int y)
{
    auto* label = new QLabel(text, m_searchRow);
    UiStyle::setTextColour(label, UiStyle::kText);
    label->move(x, y);
    label->adjustSize();
}

QLineEdit* ToolPanel::addBox(const QString& name, int x, int width)
{
    auto* box = new QLineEdit(m_searchRow);
    box->setObjectName(name);
    box->setGeometry(x, kBoxY, width, kBoxHeight);
    box->setClearButtonEnabled(false);
    return box;
}

QToolButton* ToolPanel::addPicture(int number, QAction* action, const QString& iconFile)
{
    action->setIcon(QIcon(iconFile));
    auto* button = new QToolButton(this);
    button->setObjectName(action->objectName());
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kPictureSize - 4, kPictureSize - 4));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    if (number >= 1 && number <= 5) {
        button->setGeometry(kPictureX[number - 1], 5, kPictureSize, kPictureSize);
    } else {
        m_exit = button;
        // The panel may not have its final width yet when the picture is added; resizeEvent moves
        // the exit picture again.
        button->setGeometry(width() - kExitBlockWidth + kExitXInBlock, 5, kPictureSize,
                            kPictureSize);
    }
    return button;
}

void ToolPanel::setSearchRowShown(bool shown)
{
    // m_height is the state that searchRowShown and panelHeight read.
    m_height = shown ? kShownHeight : kHiddenHeight;
    setFixedHeight(m_height);
    m_searchRow->setVisible(shown);
}

void ToolPanel::setNoteBoxWidth(int width)
{
    m_prm->resize(width, kBoxHeight);
    // Children are clipped at the holder's edge, so the holder has to reach the note box's right
    // edge. For example, a note box at x 816 with width 363 needs a holder 1179 pixels wide.
    m_searchRow->resize(qMax(this->width(), m_prm->x() + width), kShownHeight);
}

void ToolPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This recomputes the holder's width from the note box's current width whenever the panel's
    // own width changes.
    m_searchRow->resize(qMax(width(), m_prm->x() + m_prm->width()), kShownHeight);
    if (m_exit)
        m_exit->move(width() - kExitBlockWidth + kExitXInBlock, 5);
}
