#pragma once

// Whether the system reports a connection to the Internet, through Qt's network
// information backend.
namespace ConnectionCheck {

// False only when the system says it is offline (or has only a local network). Without a
// backend that can tell, the answer is true: the download is tried and a failure reported.
bool IsConnectedToInternet();

} // namespace ConnectionCheck
