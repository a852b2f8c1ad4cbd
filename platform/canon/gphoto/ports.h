// What the back end asks of a camera's port before libgphoto2 does: whether it is on the
// network, whether a network port answers, and what a look at the USB buses would depend on.
#pragma once

#include <string>
#include <vector>

namespace tavgp {

/// A PTP/IP port ("ptpip:HOST[:PORT[:PORT]]").
bool IsNetworkPort(const std::string& port);

/// Whether a network port takes a connection within libgphoto2's own time for it; other ports,
/// and names it does not read, are left to libgphoto2 (true).
bool NetworkPortAnswers(const std::string& port);

/// This process's connections to the camera of a network port (descriptors); none for other ports.
std::vector<int> CameraConnections(const std::string& port);
/// Closes this process's connections to the camera of a network port, except those `kept`.
void CloseCameraConnections(const std::string& port, const std::vector<int>& kept);

/// What a look at the buses depends on: the entries under `roots` (a USB device plugged in or
/// out, or given new rights, makes or changes its entries) and the mounted file systems.
std::string BusPrint(const std::vector<std::string>& roots);

}  // namespace tavgp
