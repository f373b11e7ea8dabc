# The header-only libraries of the build machine, for a cross build: nlohmann/json and CLI11 from Debian's
# -dev packages. Their folders are linked into an include root of their own, so that the target's compiler
# sees them and none of the build machine's other headers.
set(tambrix_host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${tambrix_host_headers})
foreach(folder nlohmann CLI)
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: install nlohmann-json3-dev and libcli11-dev")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${tambrix_host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${tambrix_host_headers})
add_library(tambrix_cli11 INTERFACE)
target_include_directories(tambrix_cli11 INTERFACE ${tambrix_host_headers})
