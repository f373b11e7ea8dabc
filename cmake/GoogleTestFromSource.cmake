# GoogleTest and GoogleMock built from Debian's sources (package googletest) for a cross build, whose
# target has no prebuilt libraries; the same GTest:: names as find_package(GTest) gives.
set(tambrix_googletest_source /usr/src/googletest)
if(NOT EXISTS ${tambrix_googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "${tambrix_googletest_source} is missing: install the googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${tambrix_googletest_source} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# Warnings in GoogleTest's own sources are not ours to fix. Its build names the GTest:: targets itself.
foreach(library gtest gtest_main gmock gmock_main)
    target_compile_options(${library} PRIVATE -w)
endforeach()
