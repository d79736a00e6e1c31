cmake_minimum_required(VERSION 3.25)
# Runs the layering check on the small tree of src/ beside this file and
# fails unless it refuses exactly the upward includes, in both forms, in
# files of any extension or none, and the file that lies in no folder; and
# in the record-set layer, an include from one engine into the other or into
# the front, and from the front, the picker or above into an engine; and an
# engine's client library included anywhere but in its engine's room.
# Run with -DCHECK=<checklayers.cmake> -DTABLE=<layers.cmake>.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_CURRENT_LIST_DIR}/src -DTABLE=${TABLE} -P ${CHECK}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
string(APPEND _out "${_err}")
set(_faults "")
if(_rc EQUAL 0)
  string(APPEND _faults "the check passed a tree with upward includes\n")
endif()
foreach(_expected
    "lists/upward.cpp includes \"register/servise.h\""
    "lists/upward_angle.cpp includes <register/servise.h>"
    "lists/upward_angle.cpp includes <invoices/vat/vatinvoice.h>"
    "lists/upward.hpp includes \"register/contractwindow.h\""
    "lists/upward.inc includes <repairs/serv.h>"
    "lists/upward.ipp includes \"invoices/plain/factura.h\""
    "lists/upward_bare includes \"reportrecords/svidmake.h\""
    "lists/detail/upward_nested.h includes \"reports/panels.h\""
    "reports/file/upward_file.h includes \"reports/panels.h\""
    "platform/db/sqlite/cross.cpp includes \"platform/db/postgres/pgconnection.h\""
    "platform/db/sqlite/front.cpp includes \"platform/db/recordset.h\""
    "platform/db/postgres/front.h includes <platform/db/database.h>"
    "platform/db/postgres/front.h includes \"platform/db/tablecolumn.h\""
    "platform/db/peek.cpp includes \"platform/db/sqlite/connection.h\""
    "common/engine_peek.cpp includes \"platform/db/postgres/pgconnection.h\""
    "platform/db/engines.cpp includes \"platform/db/postgres/pgdata.h\""
    "platform/db/postgres/other_engine.cpp includes <sqlite3.h>: only platform/db/sqlite may include it"
    "platform/db/postgres/other_engine.cpp includes <QSqlDatabase>: only platform/db/sqlite may include it"
    "platform/db/sqlite/other_engine.h includes <libpq-fe.h>: only platform/db/postgres may include it"
    "platform/db/sqlite/other_engine.h includes <postgresql/libpq-fe.h>: only platform/db/postgres"
    "platform/db/sqlite/other_engine.h includes \"pg_config.h\": only platform/db/postgres"
    "platform/db/engine_library.cpp includes <sqlite3.h>: only platform/db/sqlite"
    "platform/db/engine_library.cpp includes \"libpq-fe.h\": only platform/db/postgres"
    "register/engine_library.cpp includes <libpq-fe.h>: only platform/db/postgres"
    "register/engine_library.cpp includes <sqlite3.h>: only platform/db/sqlite"
    "register/engine_library.cpp includes <libpq/libpq-fs.h>: only platform/db/postgres"
    "register/engine_library.cpp includes <QtSql/QSqlDatabase>: only platform/db/sqlite"
    "register/engine_library.cpp includes \"sqlite3ext.h\": only platform/db/sqlite"
    "stray.h lies in no folder")
  string(FIND "${_out}" "${_expected}" _at)
  if(_at EQUAL -1)
    string(APPEND _faults "not refused: ${_expected}\n")
  endif()
endforeach()
if(_out MATCHES "allowed\\.(cpp|hpp)" OR _out MATCHES "engines\\.cpp includes \"(engineroom|recordset)"
   OR _out MATCHES "engine_peek.cpp includes \"platform/db/database")
  string(APPEND _faults "refused an allowed include\n")
endif()
if(_faults)
  message(FATAL_ERROR "${_faults}Output of the check:\n${_out}")
endif()
