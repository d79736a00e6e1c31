// A header of another extension is read too: lists may not use the register.
#include "register/contractwindow.h"
