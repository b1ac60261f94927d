# The address of the update manifest is the distributor's: set at configure
# time with -DCORVANE_MANIFEST_URL=https://HOST/.../software-manifest.csv.
# Empty builds a tool without any update check.
# Also runs alone, for the tests: cmake -DCORVANE_MANIFEST_URL=... -P manifest_url.cmake
function(corvane_check_manifest_url url)
  if(url STREQUAL "")
    return()
  endif()
  # https, a host (a name, an IPv4 or a bracketed IPv6 address), an optional
  # port, and a path without blanks, quotes or backslashes.
  set(host "([A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])")
  if(NOT url MATCHES "^https://${host}(:[0-9]+)?/[^ \t\"\\\\]*$")
    message(FATAL_ERROR "CORVANE_MANIFEST_URL must be an https:// address with a host, "
                        "such as https://downloads.example.org/corvane/software-manifest.csv; got: ${url}")
  endif()
  if(NOT url MATCHES "/software-manifest\\.csv$")
    message(FATAL_ERROR "CORVANE_MANIFEST_URL must name the file software-manifest.csv; got: ${url}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  corvane_check_manifest_url("${CORVANE_MANIFEST_URL}")
endif()
