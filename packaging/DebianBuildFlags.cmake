# The hardening flags that Debian builds its own packages with, from dpkg-buildflags with every hardening
# feature on: fortify, the strong stack protector, format checks, relro and bindnow (PIE is the compiler's
# default on Debian, so dpkg-buildflags adds no flag for it). They apply to the optimised build types, the ones
# a package is made from (fortify needs optimisation). The build type keeps choosing the optimisation level
# and the debug information, so -O and -g are left out. Sanitizer and fuzz builds go without: fortify's checked
# variants of the string functions would hide accesses from AddressSanitizer.
option(TAMBRIX_HARDENING "Build the optimised build types with the hardening flags of dpkg-buildflags" ON)

if(TAMBRIX_HARDENING AND NOT TAMBRIX_SANITIZE AND NOT TAMBRIX_FUZZ)
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        message(WARNING "dpkg-buildflags (package dpkg-dev) is missing: building without hardening flags")
        return()
    endif()
    set(optimisedTypes Release,RelWithDebInfo,MinSizeRel)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run from the source tree, so that -ffile-prefix-map maps its path to "." as in a package build.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
        if(kind STREQUAL "LDFLAGS")
            add_link_options("$<$<CONFIG:${optimisedTypes}>:${flags}>")
        else()
            add_compile_options("$<$<CONFIG:${optimisedTypes}>:${flags}>")
        endif()
    endforeach()
endif()
