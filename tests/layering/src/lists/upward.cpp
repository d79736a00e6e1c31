// An include up the layers: lists may not use the register.
#include "register/servise.h"
