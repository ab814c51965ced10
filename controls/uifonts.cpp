#include "controls/uifonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace {
const char kWineFonts[] = "/usr/share/wine/fonts";
} // namespace

void UiFonts::install()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (!QFontDatabase::families().contains(tahoma)) {
        // A missing file is simply skipped: the substitutes below stand in.
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"})
            QFontDatabase::addApplicationFont(
                QDir(QLatin1String(kWineFonts)).filePath(QLatin1String(file)));
    }
    // The first fallback of the font system is often much wider than Tahoma.
    QFont::insertSubstitutions(tahoma,
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    // The windows' pixel sizes were made for letters fitted to whole pixels; unhinted
    // advances make a caption a few pixels wider (a space 3.4 pixels instead of 3). Every
    // window font not set otherwise takes this from the application's font.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font);
}
