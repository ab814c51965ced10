#include "app/programwindows.h"
#include "app/tformvozaziz.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvento"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marvento"));

    ProgramWindows windows;
    windows.FormVozaziz()->show();
    return QApplication::exec();
}
