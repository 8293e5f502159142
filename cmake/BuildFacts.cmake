# Writes build_facts.h (the bundle identifier, versions, update feed address and
# resource folders) into the build tree, and the interface target
# orvanta_build_facts that puts it on the include path of the targets that
# link it. Link it PRIVATE, from the targets whose .cpp files read the facts.
include(GNUInstallDirs)

# The value as the body of a C string literal: backslashes and quotes escaped.
function(orvanta_c_string_body out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

orvanta_c_string_body(ORVANTA_FACT_BUNDLE_ID "${ORVANTA_BUNDLE_ID}")
orvanta_c_string_body(ORVANTA_FACT_SHORT_VERSION
  "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
orvanta_c_string_body(ORVANTA_FACT_BUILD_VERSION "${PROJECT_VERSION}")
orvanta_c_string_body(ORVANTA_FACT_UPDATE_FEED_URL "${ORVANTA_UPDATE_FEED_URL}")
orvanta_c_string_body(ORVANTA_FACT_BUILD_TREE "${PROJECT_BINARY_DIR}")
orvanta_c_string_body(ORVANTA_FACT_SOURCE_RESOURCES "${PROJECT_SOURCE_DIR}/resources")
orvanta_c_string_body(ORVANTA_FACT_INSTALL_RESOURCES "${CMAKE_INSTALL_FULL_DATADIR}/orvanta")
orvanta_c_string_body(ORVANTA_FACT_INSTALLED_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}/orvanta")
# The resources as seen from the installed program's folder ("../share/orvanta"),
# so that an install moved to another prefix (cmake --install --prefix) finds its own.
file(RELATIVE_PATH orvanta_resources_from_program "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/orvanta")
orvanta_c_string_body(ORVANTA_FACT_RESOURCES_FROM_PROGRAM "${orvanta_resources_from_program}")

set(ORVANTA_BUILD_FACTS_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_facts.h.in ${ORVANTA_BUILD_FACTS_DIR}/build_facts.h @ONLY)

add_library(orvanta_build_facts INTERFACE)
target_include_directories(orvanta_build_facts INTERFACE ${ORVANTA_BUILD_FACTS_DIR})
