# The release: drawl.asi (and the recording build, drawl-record.asi) with a version resource
# and without the runtime's debug sections, the same bytes from any build folder, and
# dist/drawl-VERSION-win64.zip holding drawl.asi with the player's guide and the licence, and
# the recording build in a folder of its own. The version is the project's, set once in
# CMakeLists.txt.
# Included from cmake/windows.cmake, after drawl.asi, its copy in dist/ and the wine tests.

# --- The version resource

enable_language(RC)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DRAWL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT DRAWL_COPYRIGHT)
  message(FATAL_ERROR "LICENSE: no line starting with \"Copyright \" for the version resource")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
configure_file(host/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/drawl_version.rc @ONLY)
foreach(plugin drawl_asi drawl_record_asi)
  target_sources(${plugin} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/drawl_version.rc)
endforeach()

# --- The shipped file: no debug sections, no symbol table, nothing of when or where it was built

# The static runtime brings its debug sections; --strip-all drops them and the COFF symbol
# table (the stand-in reads the symbol map beside the DLL). No link time in the headers, and
# no source folder in anything the compiler might record.
# The recording build goes to players too.
foreach(plugin drawl_asi drawl_record_asi)
  target_link_options(${plugin} PRIVATE -Wl,--strip-all -Wl,--no-insert-timestamp)
  target_compile_options(${plugin} PRIVATE -ffile-prefix-map=${CMAKE_CURRENT_SOURCE_DIR}/=)
endforeach()

# --- The zip

# Every file in the zip carries the date of the changelog's top entry.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md DRAWL_RELEASE_HEADING REGEX "^## " LIMIT_COUNT 1)
if(NOT DRAWL_RELEASE_HEADING MATCHES "\\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the top entry's heading must end in its date, as "
                      "\"## ${PROJECT_VERSION} (YYYY-MM-DD)\"; found \"${DRAWL_RELEASE_HEADING}\"")
endif()
set(DRAWL_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)

# Players open these with Notepad: Windows line ends.
set(DRAWL_RELEASE_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/release)
configure_file(docs/guide.txt.in ${DRAWL_RELEASE_TEXTS}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${DRAWL_RELEASE_TEXTS}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# Packed from dist/drawl.asi and the recording build, the very files the wine tests run. The
# recording build waits in record/: unzipped into the game's folder, drawl.asi alone lies
# beside the script host, so the two are never loaded together.
set(DRAWL_ZIP ${DRAWL_DIST_DIR}/drawl-${PROJECT_VERSION}-win64.zip)
add_custom_command(
  OUTPUT ${DRAWL_ZIP}
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/make-zip.sh ${DRAWL_ZIP} ${DRAWL_RELEASE_DATE}
          drawl.asi=${DRAWL_DIST_ASI}
          README.txt=${DRAWL_RELEASE_TEXTS}/README.txt
          LICENSE.txt=${DRAWL_RELEASE_TEXTS}/LICENSE.txt
          record/drawl-record.asi=$<TARGET_FILE:drawl_record_asi>
  DEPENDS $<TARGET_FILE:drawl_asi> drawl_record_asi ${DRAWL_RELEASE_TEXTS}/README.txt
          ${DRAWL_RELEASE_TEXTS}/LICENSE.txt ${CMAKE_CURRENT_SOURCE_DIR}/tools/make-zip.sh
  COMMENT "dist/drawl-${PROJECT_VERSION}-win64.zip")
add_custom_target(drawl_zip ALL DEPENDS ${DRAWL_ZIP})
# After the copy in dist/ (a target of its own, so the copy runs once).
add_dependencies(drawl_zip dist_drawl_asi)

# --- Tests of the release

# Not shipped: reads the version back through the Windows version API, under wine.
add_executable(drawl-version-check tests/wine/version-check.cpp)
target_link_options(drawl-version-check PRIVATE ${DRAWL_STATIC_RUNTIME} -municode)
target_link_libraries(drawl-version-check PRIVATE version)
add_test(NAME wine.version_resource
         COMMAND ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-version-check>
                 ${DRAWL_DIST_ASI_RELATIVE} ${PROJECT_VERSION} ${PROJECT_NAME} ${DRAWL_COPYRIGHT}
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(wine.version_resource PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)

add_test(NAME release.shipped_file
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-shipped.sh ${CMAKE_OBJDUMP}
                 ${DRAWL_DIST_ASI} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME release.shipped_record_file
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-shipped.sh ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:drawl_record_asi> ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})

# The game functions' public names reach the stand-in host, never drawl.asi.
add_test(NAME release.no_function_names
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-no-names.sh ${DRAWL_DIST_ASI}
                 $<TARGET_FILE:stand_in_host> ${CMAKE_CURRENT_SOURCE_DIR}/host/game_functions.h)

add_test(NAME release.zip
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-zip.sh ${DRAWL_ZIP} ${DRAWL_DIST_ASI}
                 $<TARGET_FILE:drawl_record_asi> ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${PROJECT_VERSION}
                 ${DRAWL_RELEASE_DATE})

add_test(NAME release.changelog
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-changelog.sh
                 ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION})

# Two fresh builds in two build folders of different names give the same drawl.asi,
# drawl-record.asi and zip, and the same as those in dist/.
add_test(NAME release.reproducible
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/release/check-reproducible.sh
                 ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/reproducible
                 drawl-${PROJECT_VERSION}-win64.zip ${DRAWL_DIST_ASI} ${DRAWL_ZIP})
set_tests_properties(release.reproducible PROPERTIES TIMEOUT 300)
