// Includes up the layers in the angle form: lists may use neither the
// register nor the VAT invoices.
#include <register/servise.h>
#  include <invoices/vat/vatinvoice.h>
