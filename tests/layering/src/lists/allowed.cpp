// Includes the lists may use, in both forms, and system and Qt headers (of
// them two whose names only resemble an engine library's).
#include "common/procedures.h"
#include "listeditor.h"
#include <common/procedures.h>
#include <platform/ui/messages.h>
#include <QString>
#include <QtCore/QString>
#include <cups/cups.h>
#include <sys/types.h>
#include <mysqlite3.h>
#include <libpq-fe.hpp>
