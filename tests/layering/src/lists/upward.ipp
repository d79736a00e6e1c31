// Template definitions kept apart from their header.
#include "invoices/plain/factura.h"
