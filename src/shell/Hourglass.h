#pragma once

namespace tambrix::shell {

// The mouse cursor of the whole application: the hourglass (a wait cursor as Qt's override cursor) or the
// normal cursor. Setting the state it already has changes nothing.
void SetHourglass(bool busy);
// True while Qt's override cursor is the hourglass.
bool HourglassShown();

} // namespace tambrix::shell
