#pragma once

#include <QString>

// The identifier options in the program's settings file (system/marvento.ini, group
// "shpi"): whether print runs assign and print identifiers (off unless the user ticks
// "Печатать ШПИ"), the bar code symbology and the stock below which the user is warned.
class ShpiSettings
{
public:
    enum class Symbology
    {
        Code128, // the usual symbology of the post's item labels
        QrCode
    };

    explicit ShpiSettings(const QString& baseFolder);

    bool printShpi() const;
    void setPrintShpi(bool on);
    Symbology symbology() const;
    int lowStock() const;

private:
    QString m_file;
};
