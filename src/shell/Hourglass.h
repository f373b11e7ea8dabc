#pragma once

namespace tambrix::shell {

// The mouse cursor of the whole application: the hourglass or the normal cursor. Setting the state it
// already has changes nothing.
void SetHourglass(bool busy);
bool HourglassShown();

} // namespace tambrix::shell
