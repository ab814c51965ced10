#include "app/programwindows.h"

#include "app/tformpoka.h"
#include "app/tformvozaziz.h"
#include "data/tdm.h"

#include <QDir>
#include <QFileDialog>

ProgramWindows::ProgramWindows()
{
    m_main = std::make_unique<TFormVozaziz>();
    m_main->FormCreate();

    m_dm = std::make_unique<TDM>();
    const QString folder = QDir::currentPath().trimmed();
    m_main->importDialog()->setDirectory(folder);
    m_dm->DataModuleCreate(folder);
    m_main->setDataModule(m_dm.get());

    m_poka = std::make_unique<TFormPoka>();
    m_poka->FormCreate(QDir::currentPath());
    m_main->setFarewell(m_poka.get());
}

ProgramWindows::~ProgramWindows() = default;
