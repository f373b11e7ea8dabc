#pragma once

#include "platform/ThisMachine.h"

#include <string>
#include <vector>

namespace tambrix::platform::linuxos {

// Every process under `procRoot` that maps a file executable that has been deleted or replaced since it
// was mapped (the kernel's " (deleted)" mark): one entry per process and file, by ascending pid and then in
// the order of its maps. Each maps file is read once. The time the file went is its status-change time as
// the mapped file itself gives it through map_files (the removal of its last name changed it), where that
// can be looked at (it needs privileges); processes that cannot be read are left out.
std::vector<ReplacedFileUse> FindReplacedFileUses(const std::string& procRoot);

} // namespace tambrix::platform::linuxos
