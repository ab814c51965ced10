/*
 * Builds the information feed and the four dialogs once, over the data module's cursors, and wires
 * the about box to its password dialog and information editor; the two click handlers only show
 * their dialogs modally.
 */
#include "online/onlineservices.h"

#include "data/tdm.h"
#include "online/infofeed.h"
#include "online/tformabout.h"
#include "online/tforminfo.h"
#include "online/tformkol.h"
#include "online/tformout.h"

OnlineServices::OnlineServices(TDM* dm, const FeedWindow& window, QWidget* parent) : QObject(parent)
{
    m_feed = new InfoFeed(window, dm->database(), dm->id(), dm->info(), this);
    m_about = new TFormAbout(dm->id(), parent);
    m_info = new TFormInfo(dm->id(), dm->info(), parent);
    m_kol = new TFormKol(dm->id(), parent);
    m_out = new TFormOut(dm->id(), window.baseFolder, parent);
    // Without these two setters the logo's double-click in the about box does nothing.
    m_about->setPasswordDialog(m_kol);
    m_about->setInformationEditor(m_info);
}

OnlineServices::~OnlineServices() = default;

void OnlineServices::N4Click()
{
    m_about->exec();
}

void OnlineServices::N39Click()
{
    m_out->exec();
}
