#pragma once

#include <optional>
#include <string_view>

namespace tambrix {

// The seconds since 1970-01-01 00:00:00 UTC of an ISO 8601 time with its offset, as results write it
// ("1992-03-10T03:10:10+01:00", "...Z"); nullopt for a text of another form or a field out of its range.
std::optional<long long> UtcMoment(std::string_view iso);

} // namespace tambrix
