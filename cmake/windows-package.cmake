# The Windows package: a ZIP with the programs, the sample profile and its README, all at its
# top level, as the README describes it. The texts are written with CRLF line ends and a UTF-8
# byte-order mark, which every Notepad reads (an old one shows a LF-only file as one line, and
# Arabic without the mark as noise).
set(VARNOK_WINDOWS_TEXTS
  "packaging/windows/README-windows.txt=README-windows.txt"
  "packaging/windows/reader.conf.sample=reader.conf.sample"
  "packaging/VKS.txt.sample=VKS.txt.sample")
set(crlf ${CMAKE_BINARY_DIR}/windows-texts)
string(ASCII 239 187 191 utf8Mark)
foreach(pair ${VARNOK_WINDOWS_TEXTS})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${PROJECT_SOURCE_DIR}/${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${crlf}/${to} "${utf8Mark}${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${from})
  install(FILES ${crlf}/${to} DESTINATION . COMPONENT daemon)
endforeach()
# The lease table's SQL and a cluster's keys, for the agency's database: CRLF, but without the
# mark, which the database's client would read as part of the first statement.
foreach(sql reader-lease.sql import-list.sql cluster-keys.sql)
  file(READ ${PROJECT_SOURCE_DIR}/sql/${sql} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${crlf}/${sql} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sql/${sql})
  install(FILES ${crlf}/${sql} DESTINATION . COMPONENT daemon)
endforeach()
install(TARGETS varnok-reader varnok-window RUNTIME DESTINATION . COMPONENT daemon)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME varnok-reader)
set(CPACK_PACKAGE_VENDOR "Varnok")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_PACKAGE_FILE_NAME "varnok-reader-${PROJECT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
