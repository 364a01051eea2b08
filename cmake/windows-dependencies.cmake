# What the Windows build takes instead of the host's libraries: MariaDB Connector/C built from
# Debian's mariadb source package (scripts/build-windows puts it in VARNOK_MARIADB_ROOT), the
# header-only libraries of the host's Debian -dev packages (their headers only, so no host
# system header is ever seen), and GoogleTest from /usr/src/googletest.
set(VARNOK_MARIADB_ROOT "" CACHE PATH "install folder of the cross-built MariaDB Connector/C")
if(NOT EXISTS "${VARNOK_MARIADB_ROOT}/lib/mariadb/libmariadbclient.a")
  message(FATAL_ERROR "no cross-built Connector/C in VARNOK_MARIADB_ROOT='${VARNOK_MARIADB_ROOT}'; "
                      "scripts/build-windows builds it")
endif()
add_library(varnok_mariadb STATIC IMPORTED GLOBAL)
set_target_properties(varnok_mariadb PROPERTIES
  IMPORTED_LOCATION "${VARNOK_MARIADB_ROOT}/lib/mariadb/libmariadbclient.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VARNOK_MARIADB_ROOT}/include/mariadb"
  INTERFACE_LINK_LIBRARIES "ws2_32;secur32;crypt32;bcrypt;shlwapi;advapi32")

# Only these folders of /usr/include, linked into a folder of the build's own.
set(VARNOK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VARNOK_HOST_HEADERS})
foreach(dir nlohmann toml++ CLI spdlog fmt)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: scripts/install-deps installs its -dev package")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${VARNOK_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
foreach(target nlohmann_json::nlohmann_json tomlplusplus::tomlplusplus CLI11::CLI11 fmt::fmt spdlog::spdlog)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VARNOK_HOST_HEADERS})
endforeach()
set_property(TARGET fmt::fmt PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_COMPILE_DEFINITIONS SPDLOG_HEADER_ONLY FMT_HEADER_ONLY)
set_property(TARGET spdlog::spdlog PROPERTY INTERFACE_LINK_LIBRARIES fmt::fmt)

enable_language(RC)

# One .exe that needs no DLL beyond those Windows ships.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 and later: the API the platform layer uses (CNG, condition variables).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# -O2 as on Linux: GCC 12 sees overlaps that are not there in std::string at -O3 (-Wrestrict).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
# No debugging symbols in the .exe an agency installs.
add_link_options(-s)
