// Includes the lists may use, in both forms, and system and Qt headers.
#include "common/procedures.h"
#include "listeditor.h"
#include <common/procedures.h>
#include <platform/ui/messages.h>
#include <QString>
#include <QtCore/QString>
#include <cups/cups.h>
#include <sys/types.h>
