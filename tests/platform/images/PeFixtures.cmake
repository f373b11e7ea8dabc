# PE images for the version resource tests, linked at build time from the .rc files in tests/fixtures/pe. They
# hold resources only, so the MinGW-w64 binutils are all it takes (Debian: binutils-mingw-w64-x86-64):
# windres compiles the .rc file, ld links the image. The same x86-64 tools also write the 32-bit image
# (windres -F pe-i386, ld -m i386pe with a small linker script of ours). Without the tools the fixture
# folder is empty and the PE tests skip.
find_program(TAMBRIX_MINGW_WINDRES NAMES x86_64-w64-mingw32-windres)
find_program(TAMBRIX_MINGW_LD NAMES x86_64-w64-mingw32-ld)

set(tambrix_pe_sources ${PROJECT_SOURCE_DIR}/tests/fixtures/pe)
set(tambrix_pe_output ${CMAKE_CURRENT_BINARY_DIR}/pe-fixtures)

# Adds the command that builds `image` (a .dll or .exe name) for `machine` (x86-64 or i386) from `rc`.
function(tambrix_add_pe_fixture rc image machine)
    set(object ${tambrix_pe_output}/${image}.res.o)
    set(output ${tambrix_pe_output}/${image})
    if(machine STREQUAL "i386")
        set(format pe-i386)
        set(linkOptions -m i386pe -T ${tambrix_pe_sources}/resource-only-i386.ld)
    else()
        set(format pe-x86-64)
        set(linkOptions -m i386pep)
    endif()
    if(image MATCHES "\\.dll$")
        list(APPEND linkOptions --dll)
    endif()
    # windres runs the C preprocessor over the .rc file. The host compiler does that job, so the MinGW
    # compiler is not needed.
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${tambrix_pe_output}
        COMMAND ${TAMBRIX_MINGW_WINDRES} -F ${format}
                --preprocessor=${CMAKE_CXX_COMPILER} --preprocessor-arg=-E --preprocessor-arg=-xc
                --preprocessor-arg=-DRC_INVOKED
                -i ${tambrix_pe_sources}/${rc} -o ${object}
        COMMAND ${TAMBRIX_MINGW_LD} ${linkOptions} --no-insert-timestamp -e 0 -o ${output} ${object}
        DEPENDS ${tambrix_pe_sources}/${rc} ${tambrix_pe_sources}/resource-only-i386.ld
        COMMENT "Linking PE fixture ${image}"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TAMBRIX_PE_FIXTURES ${output})
endfunction()

if(TAMBRIX_MINGW_WINDRES AND TAMBRIX_MINGW_LD)
    tambrix_add_pe_fixture(standard64.rc standard64.dll x86-64)
    tambrix_add_pe_fixture(plain32.rc plain32.exe i386)
    tambrix_add_pe_fixture(twolanguages.rc twolanguages.dll x86-64)
    tambrix_add_pe_fixture(noversion.rc noversion.dll x86-64)
    get_property(tambrix_pe_images DIRECTORY PROPERTY TAMBRIX_PE_FIXTURES)
    add_custom_target(tambrix_pe_fixtures DEPENDS ${tambrix_pe_images})
    set(TAMBRIX_PE_FIXTURE_DIR ${tambrix_pe_output} CACHE INTERNAL "The folder of the PE fixtures")
else()
    message(STATUS "MinGW-w64 binutils not found: the PE version resource tests will skip")
    set(TAMBRIX_PE_FIXTURE_DIR "" CACHE INTERNAL "The folder of the PE fixtures")
endif()

# Gives the test program `target` the fixtures: built before it, their folder in TAMBRIX_PE_FIXTURE_DIR
# (empty when they cannot be built).
function(tambrix_use_pe_fixtures target)
    if(TARGET tambrix_pe_fixtures)
        add_dependencies(${target} tambrix_pe_fixtures)
    endif()
    target_compile_definitions(${target} PRIVATE TAMBRIX_PE_FIXTURE_DIR="${TAMBRIX_PE_FIXTURE_DIR}")
endfunction()
