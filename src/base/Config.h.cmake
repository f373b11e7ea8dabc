#pragma once

// What the build knows, written by CMake from src/base/Config.h.cmake; do not edit the generated file.

// The project's version as CMake's project() gives it, e.g. "2.3".
#define TAMBRIX_VERSION "@PROJECT_VERSION@"
