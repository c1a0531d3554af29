# The host of the settings' terms-of-use and privacy pages: a build setting, since only
# the pages' paths are fixed. Checked here so that a mistyped host fails the configure
# with a clear message instead of shipping links that lead nowhere.
#
# As a script, `cmake -DHOST=... -P legal_host.cmake` checks one value and prints the
# host the build would use.

# Sets `out` to the host without a trailing slash; stops the configure on anything but an
# http(s) address whose characters a C string and a URL both take as they are.
function(ambrel_legal_host value out)
  string(REGEX REPLACE "/+$" "" host "${value}")
  if(NOT host MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?$")
    message(FATAL_ERROR "AMBREL_LEGAL_HOST must be an http:// or https:// address such as "
                        "https://example.com or https://example.com/legal, not \"${value}\"")
  endif()
  set(${out} "${host}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ambrel_legal_host("${HOST}" host)
  message(STATUS "legal host: ${host}")
endif()
