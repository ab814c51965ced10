/*
 * Asks Qt's network information backend, loaded on first use with reachability support, whether
 * the system is offline, and answers true unless the system reports no connection or only a local
 * network.
 */
#include "online/connectioncheck.h"

#include <QNetworkInformation>

namespace ConnectionCheck {

bool IsConnectedToInternet()
{
    // Loading is tried only while no backend exists, so later calls reuse the first one that
    // loads.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information)
        return true;
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    return true;
}

} // namespace ConnectionCheck
