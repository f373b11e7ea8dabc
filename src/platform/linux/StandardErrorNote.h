#pragma once

#include <string>

namespace tambrix::platform::linuxos {

// Writes "tambrix: " `text` and a line end on standard error, once per process for each text, so that a
// file that two caches refuse alike is named once. For what the back end leaves aside without failing the
// check (a settings file it does not write, a cache it keeps in memory). Never throws.
void NoteOnStandardError(const std::string& text) noexcept;

} // namespace tambrix::platform::linuxos
