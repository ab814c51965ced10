#pragma once

#include <QFontDatabase>
#include <QProcess>
#include <QString>
#include <QStringList>

// Writes a copy of Liberation Sans named family, changed by a fontTools script, and adds it to
// the application's fonts. The script changes `font`; its arguments are sys.argv[4] on.
inline bool addChangedLiberationSans(const QString& file, const QString& family,
                                     const QString& change, const QStringList& arguments = {})
{
    QProcess python;
    python.start(
        QStringLiteral(MARVENTO_TEST_PYTHON),
        QStringList{
            QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "from fontTools.ttLib import TTFont\n"
                           "font = TTFont(sys.argv[1])\n"
                           "for record in font['name'].names:\n"
                           "    if record.nameID in (1, 4, 16):\n"
                           "        record.string = sys.argv[3]\n"
                           "    if record.nameID == 6:\n"
                           "        record.string = sys.argv[3].replace(' ', '')\n") +
                change + QStringLiteral("\nfont.save(sys.argv[2])\n"),
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
            file, family} +
            arguments);
    return python.waitForFinished(60000) && python.exitCode() == 0 &&
           QFontDatabase::addApplicationFont(file) >= 0;
}
