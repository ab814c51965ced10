#pragma once

#include <QObject>
#include <QString>

#include <array>

// The titles of the recipient list's header columns. They carry state: title 0 says which
// bulk mark action the next click performs, titles 4 to 8 show the sort order.
class HeaderTitles : public QObject
{
    Q_OBJECT

public:
    enum Column
    {
        NamePrint = 0,
        NameOpis = 1,
        NameZakaz = 2,
        Zero = 3,
        Name = 4,
        IndexPost = 5,
        Adres = 6,
        Kateg = 7,
        Prm = 8,
        ColumnCount = 9
    };

    explicit HeaderTitles(QObject* parent = nullptr);

    QString title(int column) const;
    void setTitle(int column, const QString& title);

    // The titles a new run starts with.
    static QString startTitle(int column);

Q_SIGNALS:
    void titleChanged(int column);

private:
    std::array<QString, ColumnCount> m_titles;
};
